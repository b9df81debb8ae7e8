// The way the window's handlers append their entries to the report area.
#pragma once

#include <QString>

class QPlainTextEdit;

/// The line of dashes that ends one action's entries in the report and begins the next's, on a
/// line of its own after indent.
QString reportSeparator(QStringView indent = {});

/// Makes area the report area that appendReport writes into (the window's Memo1).
void setReportArea(QPlainTextEdit* area);

/// Appends one entry to the report area; "\r\n" inside it starts a new line. The entry's copy
/// in the report is weighed first: throws std::bad_alloc, with nothing appended, where it cannot
/// fit. Without a report area (no window yet, or none any more) the entry goes nowhere.
void appendReport(const QString& entry);

/// While handlers run, the report takes its entries without laying them out; holding is counted
/// (a handler may run inside another's message box).
void holdReportLayout();
/// Ends one holding; the last one brings the view up to date.
void releaseReportLayout();
/// Brings the view up to date with the entries appended so far (before a message box waits).
void catchUpReport();

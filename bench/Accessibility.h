// What assistive technology reads of the window: its long fields as editable texts served in
// slices, its labels' texts, and the window itself as a frame named by its caption.
#pragma once

/// Installs the window's accessible interfaces with the toolkit, for the application object
/// that runs; installing them again does no harm.
void installAccessibleInterfaces();

// A fixture for tests of a widget or two outside the window: the application, and a host window
// for them, shown and activated as a window is.
#pragma once

#include "Application.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        application = std::make_unique<Application>(argc, argv);
        host = std::make_unique<QWidget>();
    }

    void TearDown() override {
        host.reset();
        application.reset();
    }

    /// Shows the host window at size, with the widgets made in it, and waits until it is active.
    void showHost(QSize size) {
        host->resize(size);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }

    std::unique_ptr<QWidget> host;

private:
    int argc = 1;
    char name[12] = "widget_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<Application> application;
};

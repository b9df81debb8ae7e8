// The program's main block: the application, the one window, the event loop.
#include "Application.h"
#include "OmniumTestUnit1.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Without a display Qt would abort with a long diagnostic; say plainly what to do instead.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "OmniumTest: no display found; run it under a virtual display, "
                             "e.g. xvfb-run -a build/bench/OmniumTest\n");
        return 1;
    }

    Application application(argc, argv);
    TForm1 window; // runs FormCreate before the window is first shown
    Form1 = &window;
    Omniums::setMessageHandler(showMessageBox);
    window.show();
    Application::exec();
    return 0;
}

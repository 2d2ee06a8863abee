#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <memory>

#include "protocol/product.h"
#include "server/admin/servermenus.h"
#include "server/session/headless.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "widgets/msgbox.h"
#include "widgets/translations.h"

using namespace tessor;
using namespace tessor::server;

int main(int argc, char* argv[]) {
    // A database host may have no desktop: without windows no GUI application is made.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    std::unique_ptr<QCoreApplication> app =
        headless ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessorsrv"));
    // The product title goes into the message boxes; as the display name Qt would
    // append it to every window title.
    msg::setTitle(productTitle());
    msg::enableAutoAnswerFromEnvironment();
    ui::installChineseTranslations(*app);

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({{QStringLiteral("c"), QStringLiteral("config")},
                    QStringLiteral("server.ini to read (default: the one beside the program)"),
                    QStringLiteral("file")});
    args.addOption({QStringLiteral("headless"),
                    QStringLiteral("run the session service without windows; SIGTERM disconnects every client "
                                   "and stops")});
    args.process(*app);
    const QString ini = args.isSet(QStringLiteral("config"))
                            ? args.value(QStringLiteral("config"))
                            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("server.ini"));

    TdmServer dm(ServerSettings::load(ini));
    ServerCore core(dm);
    auto listening = [&core] {
        if (!core.sessions().isListening()) return;
        printf("Tessorsrv listening on port %u\n", core.sessions().port());
        fflush(stdout);
    };
    if (headless) {
        core.setHeadless(true);
        if (!core.startUp(nullptr)) return 1;
        // without the port there is nothing to serve: let the service manager retry
        if (!core.sessions().isListening()) return 1;
        SignalStop stop(core);
        listening();
        return app->exec();
    }
    TfrmServerMain window(core);
    new ServerMenus(core, window);  // owned by the window
    if (!core.startUp(&window)) return 1;
    // stopped by the desktop or a service manager: the clients are told all the same
    SignalStop stop(core);
    listening();
    window.show();
    return app->exec();
}

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

#include "protocol/product.h"
#include "server/admin/servermenus.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::server;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessorsrv"));
    QApplication::setApplicationDisplayName(productTitle());
    msg::enableAutoAnswerFromEnvironment();

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({{QStringLiteral("c"), QStringLiteral("config")},
                    QStringLiteral("server.ini to read (default: the one beside the program)"),
                    QStringLiteral("file")});
    args.process(app);
    const QString ini = args.isSet(QStringLiteral("config"))
                            ? args.value(QStringLiteral("config"))
                            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("server.ini"));

    TdmServer dm(ServerSettings::load(ini));
    ServerCore core(dm);
    TfrmServerMain window(core);
    new ServerMenus(core, window);  // owned by the window
    if (!core.startUp(&window)) return 1;
    if (core.sessions().isListening()) {
        printf("Tessorsrv listening on port %u\n", core.sessions().port());
        fflush(stdout);
    }
    window.show();
    return app.exec();
}

/*
 * Starts the client. It sets up the message boxes, translations and font, parses the command line,
 * registers every module's windows, then creates the data module, runs the login and shows the
 * main window. With --write-pictures it only writes the picture files into the given folder and
 * exits; on failure it prints the error and returns 1. Without --config it reads the settings file
 * from ClientSettings::defaultPath().
 */
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "client/analyses/registration.h"
#include "client/capacity/registration.h"
#include "client/delivery/registration.h"
#include "client/finance/registration.h"
#include "client/masterdata/registration.h"
#include "client/planning/registration.h"
#include "client/processes/registration.h"
#include "client/production/registration.h"
#include "client/purchasing/registration.h"
#include "client/resources/registration.h"
#include "client/sales/registration.h"
#include "client/session/clientsettings.h"
#include "client/session/tdmclient.h"
#include "client/shell/pictures.h"
#include "client/shell/registration.h"
#include "client/shell/tfrmloading.h"
#include "client/shell/tfrmmain.h"
#include "client/stock/registration.h"
#include "protocol/product.h"
#include "widgets/msgbox.h"
#include "widgets/translations.h"

using namespace tessor;
using namespace tessor::client;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessor"));
    // The product title goes into the message boxes. It is not the display name: Qt
    // appends that to every window title, so the main window would name the product twice.
    msg::setTitle(productTitle());
    msg::enableAutoAnswerFromEnvironment();
    ui::installChineseTranslations(app);
    useChineseFont();

    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({{QStringLiteral("c"), QStringLiteral("config")},
                    QStringLiteral("Client.ini to read (default: the one beside the program)"), QStringLiteral("file")});
    args.addOption({QStringLiteral("write-pictures"), QStringLiteral("write the picture files into a folder and stop"),
                    QStringLiteral("folder")});
    args.process(app);
    // This is handled before any window is registered or any settings are loaded, so it needs no
    // settings file.
    if (args.isSet(QStringLiteral("write-pictures"))) {
        QString error;
        if (!writePictures(args.value(QStringLiteral("write-pictures")), &error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    const QString ini =
        args.isSet(QStringLiteral("config")) ? args.value(QStringLiteral("config")) : ClientSettings::defaultPath();

    // The windows the page functions open, one call per client library, lowest first.
    registerMasterdataWindows();
    registerSalesWindows();
    registerAnalysesWindows();
    registerPurchasingWindows();
    registerPlanningWindows();
    registerProductionWindows();
    registerStockWindows();
    registerDeliveryWindows();
    registerFinanceWindows();
    registerResourcesWindows();
    registerCapacityWindows();
    registerProcessesWindows();
    registerShellWindows();

    // The data module and the main window live on main's stack for the whole event loop. The
    // window takes the module by reference, so the module is built first.
    TdmClient dm(ClientSettings::load(ini));
    dm.start();
    TfrmMain window(dm);
    // The connection is queued, so the quit is handled by the event loop after the handler that
    // emitted ended has returned.
    QObject::connect(&window, &TfrmMain::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    createSplash();
    // When login returns false, the program ends with status 0 without showing the main window.
    if (!window.login()) return 0;
    window.showMaximized();
    window.launcher();
    return app.exec();
}

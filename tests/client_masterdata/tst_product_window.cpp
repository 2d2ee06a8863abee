/*
 * Exercises the product master window and the product query report against a client session.
 * initTestCase routes file URLs passed to QDesktopServices into openUrl, so opening a process
 * document is recorded in opened_ instead of starting a viewer. init loads demo master data for
 * tests named "screenshot…" and the master fixture for all others; cleanup deletes the window
 * before dropping the session. The helpers open the window, look up product ids, enter edit mode
 * on a product under type "01", and write small JPEG files into a temporary directory that lives
 * as long as the test object.
 */
#include <QDesktopServices>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/products/tfrmbaseproduct.h"
#include "client/masterdata/products/tfrmbaseproducttype.h"
#include "client/masterdata/products/tfrmqueryproduct.h"
#include "report/document.h"
#include "tests/client_masterdata/fixture.h"
#include "tests/support/pdftext.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmBaseProduct;

class TestProductWindow : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // A public slot, because QDesktopServices calls it by the name given in initTestCase.
    void openUrl(const QUrl& url) { opened_ << url; }

private Q_SLOTS:
    // Registered once for the whole run and never removed.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl"); }
    void init() {
        cs_ = std::make_unique<test::ClientSession>();
        // The current test function's name picks the data set.
        if (QByteArray(QTest::currentTestFunction()).startsWith("screenshot"))
            test::loadDemoMasterData(*cs_);
        else
            cs_->db().run(test::kMasterFixture);
        opened_.clear();
        // dir_ is made once with the test object, so files written by earlier test functions are
        // still there.
        QVERIFY(dir_.isValid());
    }
    void cleanup() {
        // With WA_DeleteOnClose off, the window lives until this delete, which comes before the
        // session goes.
        delete w_;
        w_ = nullptr;
        cs_.reset();
    }

    void typeNodeShowsItsSubTreeOnly_data();
    void typeNodeShowsItsSubTreeOnly();
    void newProductStartsUnderTheFocusedType();
    void productSavedWithPictureInOneTransaction();
    void fileThatIsNotAnImageIsRefused();
    void processDocumentOpensOnlyAnExistingFile_data();
    void processDocumentOpensOnlyAnExistingFile();
    void copiedBomStopsAtTheFirstRefusedLine();
    void productStillUsedIsNotDeleted();
    void productReportPrintsTheList();
    void listsFollowOtherClients();
    void screenshotProductWindow();

private:
    TfrmBaseProduct* openWindow() {
        w_ = new TfrmBaseProduct(nullptr, QStringLiteral("coProduct"), 1);
        // Keeps a closed window from deleting itself, so w_ stays valid for cleanup.
        w_->setAttribute(Qt::WA_DeleteOnClose, false);
        w_->show();
        return w_;
    }
    int id(const QString& code) { return test::idOf(*cs_, "tProduct", code); }
    QStringList productCodes() {
        QStringList codes;
        // Codes come in the order QBaseInfo holds its rows.
        for (int r = 0; r < w_->QBaseInfo.recordCount(); ++r)
            codes << w_->QBaseInfo.valueAt(r, w_->QBaseInfo.fieldIndex("fCode")).toString();
        return codes;
    }
    void editProduct(const QString& code) {
        // QBaseInfo shows the products of the focused type node and its sub-types, so the code
        // must be one of A, B, C or X under "01".
        QVERIFY(w_->QTypeTree.locate("fCode", {"01"}));
        QVERIFY(w_->QBaseInfo.locate("fCode", {code}));
        w_->acModifyExecute();
        QVERIFY(w_->isEditing());
    }
    QString writeJpeg(const QString& name) {
        // A 64 by 48 image, whose size is checked again after it is saved out as a copy.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir_.filePath(name);
        image.save(path, "JPG");
        return path;
    }
    // Always binds :a to A's id; a query that names no :a still receives it.
    int count(const QString& sql) { return cs_->account().scalar(sql, {{"a", id("A")}}).toInt(); }

    std::unique_ptr<test::ClientSession> cs_;
    TfrmBaseProduct* w_ = nullptr;
    QTemporaryDir dir_;
    QList<QUrl> opened_;
};

// The products of a type node and its sub-types: "01-1" does not take "01-10".
void TestProductWindow::typeNodeShowsItsSubTreeOnly_data() {
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("01-1") << "01-1" << QStringList{"A", "B", "C"};
    // "01-10" takes only X, which is why "01-1" does not take it.
    QTest::newRow("01-10") << "01-10" << QStringList{"X"};
    QTest::newRow("01") << "01" << QStringList{"A", "B", "C", "X"};
    QTest::newRow("02") << "02" << QStringList{"D", "E"};
}

void TestProductWindow::typeNodeShowsItsSubTreeOnly() {
    QFETCH(QString, node);
    QFETCH(QStringList, codes);
    openWindow();
    QVERIFY(w_->QTypeTree.locate("fCode", {node}));
    QCOMPARE(productCodes(), codes);
}

void TestProductWindow::newProductStartsUnderTheFocusedType() {
    msg::Script script;
    openWindow();
    QVERIFY(w_->QTypeTree.locate("fCode", {"01-1"}));
    // A new product under "01-1" starts with the code "-01-1" and the cursor at 0, so what is
    // typed goes before the type suffix.
    w_->acNewExecute();
    QCOMPARE(w_->QBaseInfo.state(), data::RecordSet::Insert);
    QCOMPARE(w_->edCode->text(), QStringLiteral("-01-1"));
    QCOMPARE(w_->edCode->cursorPosition(), 0);
    QCOMPARE(w_->QBaseInfo.value("fTypeID").toInt(), test::idOf(*cs_, "tProductType", "01-1"));
    // New products start with fStatus 1 and fIsPackage 1.
    QCOMPARE(w_->QBaseInfo.value("fStatus").toInt(), 1);
    QCOMPARE(w_->QBaseInfo.value("fIsPackage").toInt(), 1);
    // a product never saved takes no components
    QVERIFY(!w_->bomPage->acAddLine->isEnabled());
    // With the action disabled, a direct addLine still leaves the BOM empty.
    w_->addLine();
    QVERIFY(w_->QBOM.isEmpty());
    QVERIFY(w_->shownPicture().isNull());
    QVERIFY(w_->technicsPath().isEmpty());

    w_->QBaseInfo.setValue("fCode", "S1-01-1");
    w_->QBaseInfo.setValue("fName", "新衬衫");
    // A save without a unit is refused with exactly one message and nothing else.
    QVERIFY(!w_->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"计量单位不能为空，请重新输入！"});
    w_->QBaseInfo.setValue("fUnitsName", "件");
    QVERIFY(w_->acSaveExecute());
    // fTypeCode is stored from the chosen type, here "01-1".
    QCOMPARE(cs_->account().scalar("select fTypeCode from tProduct where fCode = 'S1-01-1'").toString(),
             QStringLiteral("01-1"));
    // at once a component of others
    QVERIFY(w_->QProducts.locate("fCode", {"S1-01-1"}));
}

// The picture, the document path and the component batch are written with the product in
// one transaction: a component the database refuses leaves no picture and no path.
void TestProductWindow::productSavedWithPictureInOneTransaction() {
    msg::Script script;
    openWindow();
    editProduct("A");
    const QString jpeg = writeJpeg("shirt.jpg");
    QVERIFY(w_->loadPicture(jpeg));
    QVERIFY(!w_->shownPicture().isNull());
    QVERIFY(w_->setTechnicsPath(dir_.filePath("shirt.Doc")));
    w_->addLine();
    // The component E is written through the grid model as the user would; a quantity of 0 is
    // taken without any message until the save.
    QVERIFY(w_->bomPage->grid()->gridModel()->writeCell(w_->QBOM.currentIndex(), w_->QBOM.fieldIndex("fPartID"), id("E")));
    w_->QBOM.setValue("fQty", 0);
    QVERIFY(script.texts().isEmpty());

    // The database refuses the zero quantity, so the whole save fails with one message that names
    // the cause.
    QVERIFY(!w_->acSaveExecute());
    QCOMPARE(script.texts().size(), 1);
    QVERIFY2(script.last().startsWith("存盘失败!") && script.last().contains("用量必须大于零"), qPrintable(script.last()));
    // Neither picture nor path was written, and A still has its two BOM lines.
    QCOMPARE(count("select count(*) from tProductImage"), 0);
    QCOMPARE(count("select count(*) from tProductTechnics"), 0);
    QCOMPARE(count("select count(*) from tBOM where fParentID = :a"), 2);
    // The window stays in edit mode with the picture and path still shown, so the user can correct
    // and save again.
    QVERIFY(w_->isEditing());
    QVERIFY(!w_->shownPicture().isNull());
    QCOMPARE(w_->technicsPath(), dir_.filePath("shirt.Doc"));

    // Correcting that line to 2 and saving again writes everything at once.
    QVERIFY(w_->QBOM.locate("fPartID", {id("E")}));
    w_->QBOM.edit();
    w_->QBOM.setValue("fQty", 2);
    script.clear();
    QVERIFY(w_->acSaveExecute());
    QVERIFY(script.texts().isEmpty());
    QFile f(jpeg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The stored image bytes equal the JPEG file byte for byte.
    QCOMPARE(cs_->account().scalar("select fImage from tProductImage where fProductID = :a", {{"a", id("A")}}).toByteArray(),
             f.readAll());
    QCOMPARE(cs_->account().scalar("select fFilePath from tProductTechnics").toString(), dir_.filePath("shirt.Doc"));
    // Two existing lines plus E make three.
    QCOMPARE(count("select count(*) from tBOM where fParentID = :a"), 3);
    QVERIFY(!w_->shownPicture().isNull());

    // deleted with the next save; saved as a file first
    QVERIFY(w_->savePictureAs(dir_.filePath("copy.jpg")));
    QCOMPARE(QImage(dir_.filePath("copy.jpg")).size(), QSize(64, 48));
    // The deletion asks first; the queued Ok answers it, and the row goes only when the save runs.
    w_->acModifyExecute();
    script.answer(msg::Answer::Ok);
    w_->deletePicture();
    QCOMPARE(script.last(), QStringLiteral("您确定要删除当前图片吗?"));
    QVERIFY(w_->shownPicture().isNull());
    QVERIFY(w_->acSaveExecute());
    QCOMPARE(count("select count(*) from tProductImage"), 0);
}

void TestProductWindow::fileThatIsNotAnImageIsRefused() {
    msg::Script script;
    openWindow();
    editProduct("A");
    // A text file named .jpg must be refused by its content, not by its suffix.
    QFile text(dir_.filePath("notes.jpg"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("这不是图片");
    text.close();
    QVERIFY(!w_->loadPicture(text.fileName()));
    QCOMPARE(script.texts().size(), 1);
    QVERIFY(script.last().contains("不是有效的图片"));
    // A missing file gets a different message from a file that is not a picture.
    QVERIFY(!w_->loadPicture(dir_.filePath("missing.jpg")));
    QVERIFY(script.last().contains("无法读取图片文件"));
    QVERIFY(w_->shownPicture().isNull());
    // After both refusals a save still succeeds and writes no picture.
    QVERIFY(w_->acSaveExecute());
    QCOMPARE(count("select count(*) from tProductImage"), 0);
}

// "打开工艺文件" hands an existing regular file to the desktop's viewer; anything else
// is refused with a message and nothing is opened.
void TestProductWindow::processDocumentOpensOnlyAnExistingFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("existing file") << "file" << true;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void TestProductWindow::processDocumentOpensOnlyAnExistingFile() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    // The kind starts the file name, which also holds a space; for "missing" nothing is created at
    // this path.
    QString path = dir_.filePath(kind + " 工艺单.Doc");
    if (kind == "file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("doc");
    } else if (kind == "folder") {
        // For "folder" the path becomes an existing directory instead.
        path = dir_.filePath("sub");
        QVERIFY(QDir().mkpath(path));
    }
    msg::Script script;
    openWindow();
    editProduct("A");
    // The open button is disabled until a saved product has a path.
    QVERIFY(!w_->documentPage->btnOpenFile->isEnabled());
    QVERIFY(w_->setTechnicsPath(path));
    QVERIFY(w_->acSaveExecute());
    QVERIFY(w_->documentPage->btnOpenFile->isEnabled());
    // openTechnics returns whether the file went to the URL handler; exactly one file URL must
    // arrive, and only for a regular file.
    QCOMPARE(w_->openTechnics(), opens);
    if (opens) {
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(script.texts().isEmpty());
    } else {
        QVERIFY(opened_.isEmpty());
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.last().startsWith("工艺文件不存在"));
    }
}

// Copying another product's BOM checks every line; the first refused one stops the copy.
void TestProductWindow::copiedBomStopsAtTheFirstRefusedLine() {
    msg::Script script;
    openWindow();
    editProduct("X");
    // The copy starts in edit mode on X, and A's lines raise no message.
    w_->copyBomFrom(id("A"));  // B and C
    QVERIFY(script.texts().isEmpty());
    QCOMPARE(w_->QBOM.recordCount(), 2);
    // cancelChanges discards the copied lines before the second case.
    w_->cancelChanges();

    QVERIFY(w_->QTypeTree.locate("fCode", {"02"}));
    QVERIFY(w_->QBaseInfo.locate("fCode", {"D"}));
    w_->acModifyExecute();
    // Gives X the lines E and then A directly in the database, so the copy into D meets E first
    // and A second.
    cs_->account().exec("insert into tBOM (fParentID, fPartID, fQty) values (:x, :e, 1), (:x, :a, 1)",
                        {{"x", id("X")}, {"e", id("E")}, {"a", id("A")}});
    w_->copyBomFrom(id("X"));  // E, then A, which contains D
    QCOMPARE(script.texts(), QStringList{"选择的子件是当前产品的父类！"});
    QCOMPARE(w_->QBOM.recordCount(), 1);
    // The line before the refused one stays; nothing after it is copied.
    QCOMPARE(w_->QBOM.valueAt(0, w_->QBOM.fieldIndex("fPartID")).toInt(), id("E"));
}

void TestProductWindow::productStillUsedIsNotDeleted() {
    msg::Script script;
    // The queued Ok confirms the deletion, so the refusal comes from the database.
    script.answer(msg::Answer::Ok);
    openWindow();
    QVERIFY(w_->QTypeTree.locate("fCode", {"02"}));
    QVERIFY(w_->QBaseInfo.locate("fCode", {"D"}));
    w_->acDeleteExecute();
    // Two boxes: the confirmation and the failure, which names D.
    QCOMPARE(script.texts().size(), 2);
    QVERIFY2(script.last().startsWith("删除失败!") && script.last().contains("D"), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select count(*) from tProduct where fCode = 'D'").toInt(), 1);
    // D stays in the table and stays current in the list.
    QVERIFY(w_->QBaseInfo.locate("fCode", {"D"}));
}

// The "产品资料" report of the product query, rendered to PDF and read back.
void TestProductWindow::productReportPrintsTheList() {
    client::TfrmQueryProduct q(nullptr, QStringLiteral("reProducts"), 4);
    q.setAttribute(Qt::WA_DeleteOnClose, false);
    q.show();
    // Only the type node is set; an empty code and name add no clauses.
    q.applySearch(client::buildSearchConditions("fTypeCode", "01-1", QString(), QString()));
    QCOMPARE(q.QQuery.recordCount(), 3);
    const int before = q.QQuery.currentIndex();
    const QString pdf = dir_.filePath("products.pdf");
    QVERIFY(report::writePdf(q.renderReport(), pdf));
    // Rendering the report must not move the query's current row.
    QCOMPARE(q.QQuery.currentIndex(), before);
    const QString text = test::squeezed(test::pdfText(pdf));
    // The column titles and the product names of the searched node must appear in the PDF text,
    // and one other product name must not.
    for (const char* expected : {"产品资料", "类别代码", "类别名称", "产品编码", "成本价", "零售价", "男衬衫", "衣领", "袖口", "衬衫"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!text.contains("夹克"));
}

// The window's lists follow other clients: a unit, a product type and a product made
// elsewhere are offered once the window is active again.
void TestProductWindow::listsFollowOtherClients() {
    openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_));
    // A second connection stands for another client; its inserts are invisible to the window until
    // it refreshes.
    Connection& other = cs_->db().connection();
    other.exec("insert into tUnits (fName) values ('套')");
    other.exec("insert into tProductType (fCode, fName) values ('03', '包装')");
    other.exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
               "select 'N1', '纸箱', fID, '套' from tProductType where fCode = '03'");
    // Before the window is activated again, the new unit is not in its list.
    QVERIFY(w_->QUnits.lookup("fName", {"套"}, "fName").isNull());
    // Activating another window and then the product window again is what triggers the refresh.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_));
    QCOMPARE(w_->QUnits.lookup("fName", {"套"}, "fName").toString(), QStringLiteral("套"));
    // The type list shows code and name joined by an underscore.
    QCOMPARE(w_->QTypes.lookup("fCode", {"03"}, "fName").toString(), QStringLiteral("03_包装"));
    QCOMPARE(w_->QProducts.lookup("fCode", {"N1"}, "fName").toString(), QStringLiteral("纸箱"));
}

void TestProductWindow::screenshotProductWindow() {
    msg::Script script;
    // An extra unit makes the unit list in the screenshot longer.
    cs_->account().exec("insert into tUnits (fName) values ('双')");
    openWindow();
    w_->resize(1000, 640);
    QVERIFY(w_->QTypeTree.locate("fCode", {"01-1"}));
    QVERIFY(w_->QBaseInfo.locate("fCode", {"1001-WH-M"}));
    QTest::qWait(50);
    test::screenshot(w_, "product_window");
    // the picture page, with a drawn picture saved on the product
    w_->acModifyExecute();
    // A drawn picture saved as JPEG and then loaded, so the picture page shows an image.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::darkBlue, 4));
    p.drawRect(60, 30, 200, 180);
    p.drawLine(160, 30, 160, 210);
    p.end();
    image.save(dir_.filePath("shirt.jpg"), "JPG");
    QVERIFY(w_->loadPicture(dir_.filePath("shirt.jpg")));
    QVERIFY(w_->acSaveExecute());
    // Index 4 is the picture page and index 3 the BOM page, as the screenshot names say.
    w_->pages->setCurrentIndex(4);
    QTest::qWait(50);
    test::screenshot(w_, "product_window_picture");
    w_->pages->setCurrentIndex(3);
    QTest::qWait(50);
    test::screenshot(w_, "product_window_bom");
    // The whole sequence, including the save, shows no message.
    QVERIFY(script.texts().isEmpty());
}

// QTEST_MAIN builds the application; the moc include serves Q_OBJECT in this .cpp.
QTEST_MAIN(TestProductWindow)
#include "tst_product_window.moc"

#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "client/frameworks/recordcore.h"
#include "client/frameworks/fielddecl.h"
#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmimportbase.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "widgets/recordsetmodel.h"

class QAction;
class QGridLayout;
class QLabel;
class QSplitter;
class QToolBar;
class QWidget;

namespace tessor::report {
class Document;
class Report;
}  // namespace tessor::report
namespace tessor::ui {
class DataGrid;
class FieldLinks;
class SumFooter;
}  // namespace tessor::ui

namespace tessor::client {

// The windows one bill offers: the bill form itself and its state and query variants.
enum class BillVariant {
    Entry,   // make, edit and confirm unconfirmed bills
    Review,  // …Submit: confirm / un-confirm unconfirmed bills
    Cancel,  // …Cancel / …Counteract: void or counteract confirmed bills
    Finish,  // …Finish: finish confirmed bills (order-type bills)
    Query,   // TfrmQuery…: browse and print confirmed bills
};

// How a confirmed bill ends (the bill's registration in the database says the same).
enum class CancelKind {
    Counteract,  // a reversing bill made by pCounteractBill
    Void,        // the void flags alone (order-type bills, contracts)
    None,        // no counteract columns
};

// How a bill is confirmed.
enum class ConfirmKind {
    Confirm,  // 审核, and 弃审 while nothing stands in the way
    Once,     // 审核 only: a confirmed bill stays confirmed (fn_bill_register_confirm_once)
    None,     // no confirm columns, no confirm action
};

// A further line list of a bill beside the first (lineTable): its own table, key, grid
// and footer, held as a batch and saved in the bill's one transaction.
struct LineListDecl {
    QString table;
    QString key = QStringLiteral("fSubID");
    QString priceField = QStringLiteral("fUnitPrice");  // rSumPrice = fQty × price; empty: no amount
    bool products = true;     // fResID with the product texts and combo, fQty
    bool aboveFirst = false;  // shown above the first list and written before it
};

// What a bill declares once; the framework derives its windows from it.
struct BillDecl {
    int billType = 0;          // BillType: passed to the numbering and counteract procedures
    QString masterTable;       // header table (or updatable view): read, written, searched
    QString lineTable;         // its lines, joined by fID; empty: a bill with a header only
    QString lineKey = QStringLiteral("fSubID");  // the lines' own row key
    bool lineProducts = true;  // the lines have fResID (product texts, combo) and fQty
    CancelKind cancelKind = CancelKind::Counteract;
    bool finishes = false;     // order-type: fFinishFlag, finish action
    QString priceField = QStringLiteral("fUnitPrice");  // rSumPrice = fQty × price; empty: no amount
    QString orderBy = QStringLiteral("fID");
    // Void bills: the stamp, the question and the counteract button's caption per variant.
    QString voidStamp = QStringLiteral("*已作废*");
    QString voidQuestion = QStringLiteral("你确定要作废当前单据吗?");
    ConfirmKind confirm = ConfirmKind::Confirm;
    // Started (fBeginFlag, fBeginDate; acBegin "启动") and completed (fEndFlag, fEndDate;
    // acEnd "完成"): a started bill is no longer confirmed back or voided.
    bool starts = false;
    bool completes = false;
    QString beginQuestion = QStringLiteral("你确定要启动生产吗?");
    QString endQuestion = QStringLiteral("你确定要完成当前生产单吗?");
    QList<LineListDecl> moreLines;  // line lists after the first
    // The list 增加 and 删除 act on while no line grid has the focus; -1: none.
    int linesWithoutFocus = 0;
};

// The framework of every bill window: a header record set (QMaster) with its lines
// (QDetail, a cached batch), the tool bar and its enabling rule, the status labels,
// the line grid with its product combo and footer, the signature panel, and the
// operations new, edit, save, cancel, delete, confirm / un-confirm, counteract or void,
// finish, find, print and import.
//
// A save is atomic: the visible number is drawn, the header and every line are
// written and committed in one transaction. Any failure rolls all of it back and leaves
// the window editing with what the user typed, so they can correct it and save again.
// No operation leaves a transaction open.
//
// A concrete bill declares its BillDecl, fields, header controls, line columns, checks,
// search conditions, reports and import, then calls start() at the end of its constructor.
class TfrmBillBase : public TfrmBase {
    Q_OBJECT
public:
    TfrmBillBase(QWidget* owner, const QString& actionName, int moduleId, const BillDecl& decl,
                 BillVariant variant = BillVariant::Entry);
    ~TfrmBillBase() override;

    // --- record sets ------------------------------------------------------------------
    data::RecordSet QMaster;    // the bills the window shows (cached: written by acSaveExecute())
    data::RecordSet QDetail;    // the lines of the current bill (cached batch)
    LookupList QProducts;       // the product list behind the lines' lookups

    // --- state ----------------------------------------------------------------------------
    bool CanInsert = false, CanEdit = false, CanDelete = false, CanPrint = false, CanConfirm = false,
         CanCancel = false, CanStart = false, CanFinish = false;
    int BillType = 0;
    QString FindSQL;         // the base select of the master; search conditions are appended
    bool Importing = false;  // lines are being filled in bulk: per-line checks skip their work

    const BillDecl& decl() const { return decl_; }
    BillVariant variant() const { return variant_; }
    bool isEditing() const { return QMaster.isEditing(); }
    bool isNewBill() const;  // a bill not stored yet is being made
    bool isSubmitted() const;
    bool isCancelled() const;
    bool isFinished() const;
    bool isStarted() const;
    bool isCompleted() const;
    bool hasLines() const { return !lists_.empty(); }
    // The line lists: 0 is QDetail, the others as moreLines declares them.
    int lineListCount() const { return int(lists_.size()); }
    data::RecordSet& lines(int list) const { return *lists_[size_t(list)].set; }
    ui::DataGrid* lineGrid(int list) const { return lists_[size_t(list)].grid; }
    ui::SumFooter* lineFooter(int list) const { return lists_[size_t(list)].footer; }
    // The list whose grid (or its cell editor) has the focus, else linesWithoutFocus.
    int focusedLines() const;

    // Rules after a save committed, a cancel and a delete committed; each chains.
    data::Hook<> afterSave, afterCancel, afterDelete;
    // Checks before starting and completing (before the question); throw DataError to refuse.
    data::Hook<> beforeBegin, beforeEnd;
    QAction* action(const QString& name) const { return core_->action(name); }
    // The actions, rights, moving, save guard and close question of the window.
    RecordCore* core() const { return core_; }
    TfrmLookupBase* searchDialog() const { return searchDialog_; }  // made by the first acFindExecute()
    TfrmImportBase* importWindow() const { return importWindow_; }  // made by the first acImportExecute()

    // --- components -----------------------------------------------------------------------
    QToolBar* ToolBar = nullptr;
    QAction *acNew, *acModify, *acDelete, *acSave, *acCancel, *acFirst, *acPrior, *acNext, *acLast, *acFind,
        *acPrint, *acExit, *acAddLine, *acDelLine, *acConfirm, *acCounteract, *acBegin, *acEnd, *acFinish, *acImport;
    QWidget* pnlTop = nullptr;
    QLabel *lblSubmit, *lblCancel, *lblFinish, *lblCancelInfo, *lblBillCaption, *lblNo, *dbtxtNo;
    QSplitter* SplitterCenter = nullptr;
    QWidget* pnlClient = nullptr;
    ui::DataGrid* wwDGDetail = nullptr;
    ui::SumFooter* dxDGSumFooter = nullptr;
    QWidget* pnlBottom = nullptr;
    ui::FieldLinks* links = nullptr;  // header controls bound to QMaster

    // --- operations (the actions; public for other windows and tests) ---------------------
    bool acNewExecute();
    bool acModifyExecute();
    bool acSaveExecute();
    bool acCancelExecute(bool ask = true);
    bool acDeleteExecute();
    bool acAddLineExecute();
    bool acDelLineExecute();
    bool acConfirmExecute();  // or un-confirm, by the action's caption
    bool acCounteractExecute();  // or void
    bool acFinishExecute();
    bool acBeginExecute();
    bool acEndExecute();
    bool acFindExecute();
    bool acPrintExecute();
    // Through the bill's import window; a bill that takes its lines from elsewhere overrides it.
    virtual void acImportExecute();
    void pickProduct();  // the product combo's double-click
    // A header's partner combo double-clicked: while editing, the picker's choice (a row
    // of `list`, read again when it lacks it) goes into `field`.
    void pickInto(Picker picker, LookupList& list, const QString& field);
    // Re-opens the master on FindSQL + conditions.
    void reopen(const QString& conditions = {});
    // All reports of acPrintExecute(), laid out one after the other.
    report::Document renderReports();

    // Held while a bill is made, filled or saved: the header and the commands are shown
    // once when it is done, not at each of the many changes of the bill's row and state on
    // the way. Nobody types meanwhile: what was typed and not written is dropped.
    class RefreshHold {
    public:
        explicit RefreshHold(TfrmBillBase* w);
        ~RefreshHold();
        RefreshHold(const RefreshHold&) = delete;
        RefreshHold& operator=(const RefreshHold&) = delete;

    private:
        TfrmBillBase* w_;
    };

    // Where acPrintExecute() sends its document; tests catch it here. Default: the preview.
    using PrintHook = std::function<void(const report::Document&, QWidget* parent)>;
    static void setPrintHook(PrintHook hook);

protected:
    // The lines' product field, held to the product list ("无此产品！"); imported lines are
    // taken as they come. Returned to chain the window's own handlers.
    data::FieldDecl knownProducts(data::RecordSet& lines);

    // The creation code: rights, lists, master and lines; failures show "连接数据表失败!"
    // and close the window. Concrete bills call it at the end of their constructor.
    void start();
    virtual void LoadRights();
    // The enabling and display rule; runs on every state change, move and field change.
    virtual void dsMasterStateChange();
    // The bill's own lookup lists (customers, storages…), opened before the master.
    virtual void openLists() {}
    // A list of the window's own that is read again, when stale, as the window becomes
    // active (the product list is one already).
    void watchLookup(LookupList& list) { lookups_.append(&list); }
    // Defaults of a new bill, after fID, fMaker and fDate are set.
    virtual void QMasterAfterInsert() {}
    // Checks run before a save writes anything; throw DataError with the bill's text.
    virtual void QMasterBeforePost() {}
    // The reports acPrintExecute() prints, in order.
    virtual std::vector<std::unique_ptr<report::Report>> reports();
    // The import window of acImport (null: none), with this window as its owner; made
    // on the first import and kept for the next ones.
    virtual TfrmImportBase* createImport() { return nullptr; }

    // Declarations ------------------------------------------------------------------------
    // A header field the save requires, with the bill's message ("请指定客户！"), checked in order.
    void require(const QString& field, const QString& message);
    void setSearch(const SearchDecl& decl) { search_ = decl; }
    // The master's select for opening and for searches (defaults come from the variant).
    void setMasterSql(const QString& openSql, const QString& findSql);
    void setBillCaption(const QString& windowCaption, const QString& billTitle);
    // The grid where the bill puts its header controls, and a labelled editor in it.
    QGridLayout* headerLayout() const { return header_; }
    // A further grid of header editors (a tab page), number `form` for FieldDecl::in();
    // form 0 is headerLayout().
    void addHeaderForm(int form, QGridLayout* grid, Qt::Alignment labelAlignment = Qt::AlignRight);
    void addHeaderField(int row, int column, const QString& label, QWidget* editor, int columnSpan = 1,
                        int form = 0);
    // The header's fields, each declared once: QMaster's fields; their editors (on
    // pnlTop, linked) placed where they say (addHeaderField; one without a place is only
    // made and linked); and their required messages (require), in declaration order.
    // Defined with the declarations (fielddecl.cpp).
    void declare(const QList<FieldDecl>& fields);
    // The line grid's columns; the column "sCode" edits fResID through the product combo.
    void setLineColumns(const QList<ui::Column>& columns, int list = 0);
    // The fields of line list `list`, each declared once: what they say of the record set's
    // fields, and the grid's columns in declaration order (a column without a caption
    // shows the field's label). Defined with the declarations (fielddecl.cpp).
    void declareLines(const QList<FieldDecl>& fields, int list = 0);
    void showActions(const QStringList& names, bool visible);
    // The footer's sums under the grid: (field, format) pairs after the caption and count.
    void setFooterSums(const QList<QPair<QString, QString>>& sums, int list = 0);

    Connection& connection() const;
    QString userName() const;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildLayout();
    void declareFields();
    void applyVariant();
    // Sets stamps on the current bill and writes them in one short transaction, after
    // `before` (inside that transaction); `after` runs once it committed. False after a
    // failure, which shows "操作失败！".
    bool stamp(const std::function<void()>& set, const std::function<void()>& before = {},
               const std::function<void()>& after = {});
    void restoreEditing(bool fresh, const QVariant& oldNo);
    QString drawOutNumber();
    bool commitEditors();
    void runChecks();
    QString openSql() const;
    void refresh();
    struct LineList {
        data::RecordSet* set;
        ui::DataGrid* grid = nullptr;
        ui::SumFooter* footer = nullptr;
        LineListDecl decl;
    };
    void defineLineFields(LineList& list);
    LineList makeList(data::RecordSet* set, const LineListDecl& decl, QWidget* parent);
    void eachList(const std::function<void(data::RecordSet&)>& f, bool writeOrder = false);

    RecordCore* core_ = nullptr;
    std::vector<std::unique_ptr<data::RecordSet>> moreSets_;
    std::vector<LineList> lists_;
    BillDecl decl_;
    BillVariant variant_;
    QString openSql_;
    QList<QPair<QString, QString>> required_;
    SearchDecl search_;
    TfrmLookupBase* searchDialog_ = nullptr;
    QPointer<TfrmImportBase> importWindow_;
    QList<LookupList*> lookups_;
    QGridLayout* header_ = nullptr;
    struct HeaderForm {
        QGridLayout* grid;
        Qt::Alignment labelAlignment;
    };
    QHash<int, HeaderForm> forms_;
    QList<QPair<QLabel*, QLabel*>> signSubmit_, signCancel_;
    bool failed_ = false;
    bool started_ = false;
    int updating_ = 0;
};

}  // namespace tessor::client

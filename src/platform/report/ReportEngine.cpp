/*
 * Binds a report template to its data sets, divides it into pages and paints them. Opening a
 * report loads the template, attaches the data sets and variables, runs the template's own queries
 * and then prepares it. Preparing resolves the names in the expressions and runs through the pages
 * without a painter, keeping a copy of the running state at the start of each one. Painting a page
 * takes a copy of that state and runs the same page code with a painter, so both passes share one
 * set of layout rules. The expressions read their rows, totals and page number from the state that
 * `cur` points to while they are evaluated.
 */
#include "platform/report/ReportEngine.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/report/Barcode.h"
#include "platform/report/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kv::report {

// The page paints itself in report units; the scale turns them into device dots. A device with
// twice kUnitsPerInch dots per inch gets a scale of 2. Restoring the painter keeps the scale from
// adding up over several pages.
void PaintPageOn(PageSource& source, int index, QPainter& painter, double dpiX, double dpiY) {
    painter.save();
    painter.scale(dpiX / PageSource::kUnitsPerInch, dpiY / PageSource::kUnitsPerInch);
    source.paintPage(index, painter);
    painter.restore();
}

namespace {

constexpr double kMm = PageSource::kUnitsPerMm;
constexpr double kTextPad = 0.4 * kMm; // inner margin of a text box
constexpr double kMinSplit = 5 * kMm;  // the least room a band is split into

double mm(double v) {
    return v * kMm;
}
QRectF mmRect(const QRectF& r) {
    return QRectF(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
}

// Rich text whose pictures follow the picture objects' rule: a bare file name beside
// the template. Any other source (a path, a link to elsewhere) shows nothing: the text
// layer would otherwise load whatever file a picture names.
void setRichText(QTextDocument& doc, const QString& html, const QString& folder) {
    doc.setHtml(html);
    QList<QPair<int, int>> refused; // position and length of the pictures taken out
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            const QString name = f.charFormat().toImageFormat().name();
            // "logo.png" passes; "img/logo.png", "..\logo.png" and "C:logo.png" do not, so the
            // path built below cannot leave the template's folder by its name.
            const bool bare = !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
                              !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
                              name != QLatin1String("..") && name != QLatin1String(".");
            // The picture is registered under the very name the HTML uses, so the layout finds it
            // among the document's resources and need not look the name up itself.
            QImage image;
            if (bare && image.load(folder + QLatin1Char('/') + name))
                doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            else
                refused.append({f.position(), f.length()});
        }
    for (const auto& [position, length] : refused) {
        QTextCursor c(&doc);
        c.setPosition(position);
        c.setPosition(position + length, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// Lays a rich-text object's text out over `width` report units and answers the scale from
// the document's units to the report's. The template's HTML is laid out in report units;
// a text from a field (`expr`: RTF, or plain text) keeps its own sizes in points and
// indents in pixels of 96 per inch, and is scaled.
double layRichText(QTextDocument& doc, const ReportObject& o, const QString& html, const QVariant& value,
                   const QFont& font, const QString& folder, double width) {
    // Without an expression the text comes from the template: font, margin and width are already
    // in report units, so the scale is 1 and `value` is not used.
    if (o.expr.isEmpty()) {
        doc.setDefaultFont(font);
        doc.setDocumentMargin(kTextPad);
        setRichText(doc, html, folder);
        doc.setTextWidth(width);
        return 1.0;
    }
    constexpr double scale = PageSource::kUnitsPerInch / 96.0;
    // Laid out at 96 dots per inch whatever the screen: the scale above holds on every machine.
    static QImage device = [] {
        // 3780 dots per metre are about 96 per inch. The document's layout keeps a pointer to the
        // device without owning it, which is why the image is static and outlives every document.
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(3780);
        i.setDotsPerMeterY(3780);
        return i;
    }();
    doc.documentLayout()->setPaintDevice(&device);
    // The size is given in points, unlike the prepared font, whose size is in report units as
    // pixels: here the document is laid out at 96 dots per inch and scaled afterwards.
    QFont f(o.font.family);
    f.setPointSizeF(o.font.size);
    f.setBold(o.font.bold);
    f.setItalic(o.font.italic);
    f.setUnderline(o.font.underline);
    doc.setDefaultFont(f);
    // Divided by the scale so that the margin is kTextPad again once the caller has scaled the
    // document. The width below is divided for the same reason.
    doc.setDocumentMargin(kTextPad / scale);
    // Bytes go to the reader as they are, since RTF may carry its own encoding; other values go
    // through their text as UTF-8.
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    // A text the reader refuses prints nothing rather than stopping the report.
    if (!bytes.isEmpty() && !ReadRichOrPlainText(bytes, doc).ok) doc.clear();
    doc.setTextWidth(width / scale);
    return scale;
}

// The running result of one aggregate. `min` and `max` mean something only once `count` is above
// zero; the first value replaces their zeros.
struct Acc {
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;
};

// What one aggregate in the template adds up and when it starts again. Its index in `aggs` is the
// node's aggregateId and also the index of its Acc in every RunState.
struct AggInfo {
    const ExprNode* node = nullptr;
    BandType feed = BandType::DetailData; // MasterData or DetailData
    int extra = -1;                       // fed by that later data band instead
    int resetLevel = -1;                  // group level; -1 never; -2 every page
};

// Where the band sequence stands: copied at the top of every page so that any page
// can be laid out again on its own.
struct RunState {
    // The usual path is Title, then StartRow, Footers, Headers, Master and Details for each master
    // row, then EndFooters, Extras, SummaryBand and Done. A phase with nothing to print is passed
    // over.
    enum Phase { Title, StartRow, Footers, Headers, Master, Details, EndFooters, Extras, SummaryBand, Done };
    Phase phase = Title;
    // The next master row to print; it moves on only when that row's details are done.
    int masterRow = 0;
    int detailPos = 0;
    // Group levels count from 0, the outermost. Footers run from footerLevel down to footerStop,
    // headers from headerLevel up; openGroups tells how many levels are open.
    int footerLevel = -1, footerStop = 0, headerLevel = 0, openGroups = 0;
    // The rows that fields are read from; -1 means there is none and the field is null.
    int ctxMaster = -1, ctxDetail = -1;
    // The rows printed last, for footers and the summary, which come when masterRow has already
    // moved on.
    int lastMaster = -1, lastDetail = -1;
    int masterLine = 0, detailLine = 0;
    // The later data bands, one after the other: which one, its row, its line number.
    int extra = 0, extraRow = 0, extraLine = 0;
    // While a later data band prints, its slot and row; -1 otherwise.
    int ctxExtraSlot = -1, ctxExtraRow = -1;
    // Counted from 1: runPage raises it before anything is laid out.
    int page = 0;
    BandType ctxBand = BandType::ReportTitle;
    // The value of each open group's condition, compared with the next row's to find a change.
    QVector<QVariant> groupKeys;
    std::vector<Acc> accs;
    // A band taller than the room left on its page goes on from this height of it on
    // the next page.
    const ReportBand* splitBand = nullptr;
    // Measured in units from the band's top; 0 means that the band starts here.
    double splitOffset = 0;
};

// A data set under the name it was registered with. The pointer is not owned.
struct Slot {
    QString name;
    DataSet* ds = nullptr;
};

// An object with its values worked out and its rectangle after growing and shifting. It points
// into the report's own template copy, so it must not outlive it.
struct PlacedObject {
    const ReportObject* obj = nullptr;
    QRectF rect; // units, from the band's top
    QString text;
    QVariant value; // image bytes, bar code value
};

struct BandLayout {
    double height = 0;
    std::vector<PlacedObject> items;
};

// What binding works out once per object, so that laying out a band need not build fonts or read
// files again. `partFields` runs parallel to the object's parts, with null where a part is not a
// single field.
struct ObjPrep {
    QFont font;
    std::shared_ptr<QFontMetricsF> metrics;
    QImage image; // a picture read from its file
    std::vector<const Field*> partFields;
};

} // namespace

struct Report::Impl : public ExprContext {
    ReportTemplate t;
    // Names are put in and looked up in upper case, which makes them independent of case.
    QHash<QString, QVariant> vars; // upper-case names
    QHash<QString, Slot> slotsByName;
    // The data sets the template really uses. Expression nodes and bands keep indexes into this
    // list, so during binding it may only grow at its end.
    std::vector<Slot> slotList;
    bool isPrepared = false;

    // Pointers into `t.bands`, as are those in `groupHeaders`, `groupFooters` and `extras`: the
    // list of bands must stay as it is once they are set.
    const ReportBand *title = nullptr, *pageHeader = nullptr, *master = nullptr, *detail = nullptr,
                     *pageFooter = nullptr, *summary = nullptr;
    std::vector<const ReportBand*> groupHeaders, groupFooters; // footers by level
    int masterSlot = -1, detailSlot = -1;
    int masterCount = 0;
    // Data bands after the first, printed in the order written once its rows are done.
    struct Extra {
        const ReportBand* band = nullptr;
        int slot = -1;
        int count = 0;
    };
    std::vector<Extra> extras;
    // The detail rows by the text of their link field, in the data set's order.
    QHash<QString, QVector<int>> detailIndex;
    QVector<int> allDetails;
    // -1 when the detail is not linked; each master row then gets the whole of `allDetails`.
    int masterLinkField = -1;
    std::vector<AggInfo> aggs;
    // Keyed by the object's address, which holds because the template's bands and objects are not
    // added to or moved after the constructor.
    QHash<const ReportObject*, ObjPrep> prep;
    // Entry i is the state before page i, counted from 0.
    std::vector<RunState> checkpoints;
    int totalPages = 0;

    RunState* cur = nullptr; // the state expressions read

    // Declared before the data sets that read through it: members are destroyed in reverse order,
    // so the data sets go first.
    std::unique_ptr<db::Transaction> queryTransaction;
    std::vector<std::unique_ptr<FibDataSet>> queryDataSets;

    // ---- ExprContext
    QVariant fieldValue(int slot, int fieldIndex) const override {
        const Slot& s = slotList[static_cast<size_t>(slot)];
        // -2 stands for a data set no band is stepping through, which is read at its current
        // record. -1 is a band's data set without a row at this point and gives null; 0 and up is
        // a row of it.
        int row = -2;
        // Checked first and answered at once, because the later data bands have their own row
        // apart from master and detail. Other slots still fall through to the rules below, so such
        // a band can also read the last master row.
        if (cur && cur->ctxExtraSlot >= 0 && slot == cur->ctxExtraSlot) {
            row = cur->ctxExtraRow;
            return row >= 0 ? s.ds->rowValue(row, fieldIndex) : QVariant();
        }
        if (slot == detailSlot && cur) row = cur->ctxDetail;
        if (slot == masterSlot && cur && (slot != detailSlot)) row = cur->ctxMaster;
        if (row >= 0) return s.ds->rowValue(row, fieldIndex);
        if (row == -1) return {};
        if (!s.ds->active() || s.ds->isEmpty()) return {};
        return s.ds->value(fieldIndex);
    }
    QVariant variable(const QString& name) const override {
        const QString up = name.toUpper();
        // The built-in names come before the report's variables, so a variable of the same name is
        // not reached.
        if (up == QLatin1String("PAGE")) return cur ? cur->page : 0;
        // Still 0 while prepare is running through the pages; the painting pass reads the final
        // number.
        if (up == QLatin1String("TOTALPAGES")) return totalPages;
        if (up == QLatin1String("DATE")) return QDate::currentDate();
        if (up == QLatin1String("TIME")) return QTime::currentTime().toString(QStringLiteral("HH:mm"));
        // Detail lines start again at each master row and later data bands have a count of their
        // own. Any other band gets the master's count, so a group footer shows the number of the
        // last master row.
        if (up == QLatin1String("LINE")) {
            if (!cur) return 0;
            if (cur->ctxExtraSlot >= 0) return cur->extraLine;
            return cur->ctxBand == BandType::DetailData ? cur->detailLine : cur->masterLine;
        }
        return vars.value(up);
    }
    QVariant aggregate(int id) const override {
        if (!cur || id < 0 || static_cast<size_t>(id) >= cur->accs.size()) return {};
        const Acc& a = cur->accs[static_cast<size_t>(id)];
        // Without any value a sum, count or average is 0, while a minimum or maximum is null and
        // prints nothing, since 0 could pass for a real value.
        switch (aggs[static_cast<size_t>(id)].node->aggregateKind) {
        case AggregateKind::Sum:
            return a.sum;
        case AggregateKind::Count:
            return a.count;
        case AggregateKind::Avg:
            return a.count ? a.sum / static_cast<double>(a.count) : 0.0;
        case AggregateKind::Min:
            return a.count ? QVariant(a.min) : QVariant();
        case AggregateKind::Max:
            return a.count ? QVariant(a.max) : QVariant();
        }
        return {};
    }
    DataSet* dataSet(const QString& name) const override {
        const auto it = slotsByName.constFind(name.toUpper());
        return it == slotsByName.constEnd() ? nullptr : it->ds;
    }

    // Must hold the same names as `variable` answers itself: bindExpr refuses a name that is
    // neither here nor among the report's variables.
    static bool builtin(const QString& name) {
        static const QStringList names = {QStringLiteral("PAGE"), QStringLiteral("TOTALPAGES"),
                                          QStringLiteral("DATE"), QStringLiteral("TIME"),
                                          QStringLiteral("LINE")};
        return names.contains(name.toUpper());
    }

    // ---- binding
    [[noreturn]] void fail(const ReportBand& b, const ReportObject* o, const QString& what) const {
        throw ReportError(placeText(t.name, o ? o->line : b.line, b.name, o ? o->name : QString()) +
                          QStringLiteral(": ") + what);
    }

    int slotOf(const QString& name) {
        for (size_t i = 0; i < slotList.size(); ++i)
            if (slotList[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }

    // Answers the index of a data set in `slotList`, adding it at its first use. It fails unless
    // the data set is registered and open, which is why the code after binding uses the pointer
    // without a test.
    int openSlot(const ReportBand& b, const ReportObject* o, const QString& name) {
        const auto it = slotsByName.constFind(name.toUpper());
        if (it == slotsByName.constEnd() || !it->ds)
            fail(b, o, QStringLiteral("o conjunto de dados \"%1\" não existe").arg(name));
        if (!it->ds->active())
            fail(b, o, QStringLiteral("o conjunto de dados \"%1\" não está aberto").arg(name));
        int s = slotOf(name);
        if (s < 0) {
            slotList.push_back(*it);
            s = static_cast<int>(slotList.size() - 1);
        }
        return s;
    }

    // The level a group footer closes, found by address; the footers must therefore be assigned to
    // their levels before any expression is bound.
    int levelOfFooter(const ReportBand* b) const {
        for (size_t l = 0; l < groupFooters.size(); ++l)
            if (groupFooters[l] == b) return static_cast<int>(l);
        return -1;
    }

    // Marks the nodes of an expression with what evaluation needs: slot and field index for
    // fields, an id for aggregates. Variables are just checked. It reads the master, detail, later
    // bands and footer levels, so `bind` has to find those first.
    void bindExpr(const ReportBand& b, const ReportObject* o, const Expr& e) {
        e.visit([&](ExprNode& n) {
            if (n.kind == ExprNode::Field) {
                n.slot = openSlot(b, o, n.name);
                n.fieldIndex = slotList[static_cast<size_t>(n.slot)].ds->fieldIndex(n.field);
                if (n.fieldIndex < 0)
                    fail(b, o, QStringLiteral("o campo \"%1.%2\" não existe").arg(n.name, n.field));
            } else if (n.kind == ExprNode::Variable) {
                if (!builtin(n.name) && !vars.contains(n.name.toUpper()))
                    fail(b, o, QStringLiteral("a variável \"%1\" não existe").arg(n.name));
            } else if (n.kind == ExprNode::Aggregate) {
                AggInfo a;
                a.node = &n;
                // The index of the later data band with this name, or with this data set,
                // regardless of case; the first match counts.
                const auto extraNamed = [&](const QString& name, bool byDataSet) {
                    for (size_t x = 0; x < extras.size(); ++x)
                        if ((byDataSet ? extras[x].band->dataSet : extras[x].band->name)
                                .compare(name, Qt::CaseInsensitive) == 0)
                            return static_cast<int>(x);
                    return -1;
                };
                // A band named in the expression decides what feeds the aggregate. Feed and
                // `extra` work as a pair: a later band is stored as MasterData with its index, and
                // accumulate compares both.
                if (!n.aggregateBand.isEmpty()) {
                    if (master && master->name.compare(n.aggregateBand, Qt::CaseInsensitive) == 0)
                        a.feed = BandType::MasterData;
                    else if (detail && detail->name.compare(n.aggregateBand, Qt::CaseInsensitive) == 0)
                        a.feed = BandType::DetailData;
                    else if ((a.extra = extraNamed(n.aggregateBand, false)) >= 0)
                        a.feed = BandType::MasterData;
                    else
                        fail(b, o,
                             QStringLiteral("%1: a banda de dados \"%2\" não existe")
                                 .arg(n.name, n.aggregateBand));
                } else {
                    // The data band of the first field it reads; else the innermost one.
                    QString ds;
                    for (const auto& arg : n.args) {
                        // Goes depth first through the arguments and keeps the first data set it
                        // meets; `ds` is filled once and later fields leave it alone.
                        std::function<void(const ExprNode&)> find = [&](const ExprNode& x) {
                            if (ds.isEmpty() && x.kind == ExprNode::Field) ds = x.name;
                            for (const auto& y : x.args) find(*y);
                        };
                        find(*arg);
                    }
                    if (!master) fail(b, o, QStringLiteral("%1 precisa de uma banda de dados").arg(n.name));
                    a.feed = detail ? BandType::DetailData : BandType::MasterData;
                    // A field of the master is added once per master row even when there are
                    // details. For a master value of 10 with three detail rows the sum gets 10;
                    // fed by the detail band it would get 30.
                    if (!ds.isEmpty() && ds.compare(master->dataSet, Qt::CaseInsensitive) == 0)
                        a.feed = BandType::MasterData;
                    else if (!ds.isEmpty() && (a.extra = extraNamed(ds, true)) >= 0)
                        a.feed = BandType::MasterData;
                }
                // In a group footer the total starts again with that group, in a page footer with
                // each page. In any other band it runs on through the whole report.
                if (b.type == BandType::GroupFooter)
                    a.resetLevel = levelOfFooter(&b);
                else if (b.type == BandType::PageFooter)
                    a.resetLevel = -2;
                n.aggregateId = static_cast<int>(aggs.size());
                aggs.push_back(a);
            }
        });
    }

    // Rebuilds everything derived from the template and the data sets. The bands are sorted out
    // first, then their data sets opened, then the expressions bound, because an aggregate may
    // name a band that stands further down in the template.
    void bind() {
        slotList.clear();
        aggs.clear();
        prep.clear();
        groupHeaders.clear();
        groupFooters.clear();
        title = pageHeader = master = detail = pageFooter = summary = nullptr;
        extras.clear();
        std::vector<const ReportBand*> footersInOrder;
        for (const ReportBand& b : t.bands) {
            switch (b.type) {
            case BandType::ReportTitle:
                title = &b;
                break;
            case BandType::PageHeader:
                pageHeader = &b;
                break;
            case BandType::GroupHeader:
                groupHeaders.push_back(&b);
                break;
            case BandType::MasterData:
                // The first data band leads (groups and details follow it); the others
                // print after it, in the order written.
                if (!master)
                    master = &b;
                else
                    extras.push_back({&b, -1, 0});
                break;
            case BandType::DetailData:
                detail = &b;
                break;
            case BandType::GroupFooter:
                footersInOrder.push_back(&b);
                break;
            case BandType::PageFooter:
                pageFooter = &b;
                break;
            case BandType::Summary:
                summary = &b;
                break;
            }
        }
        // The first footer closes the innermost group.
        groupFooters.assign(groupHeaders.size(), nullptr);
        // With two groups the first footer written goes to level 1, the inner one, and the second
        // to level 0. A level without a footer stays null and closes silently.
        for (size_t i = 0; i < footersInOrder.size(); ++i)
            groupFooters[groupHeaders.size() - 1 - i] = footersInOrder[i];

        masterSlot = detailSlot = -1;
        if (master) masterSlot = openSlot(*master, nullptr, master->dataSet);
        if (detail) detailSlot = openSlot(*detail, nullptr, detail->dataSet);
        // fieldValue chooses the row by slot alone, so master and detail could not be told apart
        // if they shared a data set. The later data bands are held to the same rule below.
        if (detail && masterSlot == detailSlot)
            fail(*detail, nullptr, QStringLiteral("o detalhe usa o conjunto de dados do mestre"));
        for (Extra& x : extras) {
            x.slot = openSlot(*x.band, nullptr, x.band->dataSet);
            if (x.slot == masterSlot || x.slot == detailSlot)
                fail(*x.band, nullptr,
                     QStringLiteral("o conjunto de dados \"%1\" já é o de outra banda de dados").arg(x.band->dataSet));
        }

        for (const ReportBand& b : t.bands) {
            if (b.type == BandType::GroupHeader) bindExpr(b, nullptr, b.condition);
            for (const ReportObject& o : b.objects) {
                ObjPrep& p = prep[&o];
                p.font = QFont(o.font.family);
                // The size is set in pixels so that one pixel is one report unit whatever the
                // device: 72 points make kUnitsPerInch of them. At least 1, since Qt does not
                // accept a pixel size of 0.
                p.font.setPixelSize(
                    std::max(1, static_cast<int>(std::lround(o.font.size * kUnitsPerInch / 72.0))));
                p.font.setBold(o.font.bold);
                p.font.setItalic(o.font.italic);
                p.font.setUnderline(o.font.underline);
                p.metrics = std::make_shared<QFontMetricsF>(p.font);
                for (const TextPart& part : o.parts) {
                    bindExpr(b, &o, part.expr);
                    // Asked after bindExpr, which fills in the slot and field index used here. The
                    // field supplies its own display format when the object has none.
                    const ExprNode* f = part.expr.singleField();
                    p.partFields.push_back(
                        f ? &slotList[static_cast<size_t>(f->slot)].ds->field(f->fieldIndex) : nullptr);
                }
                bindExpr(b, &o, o.expr);
                // Read here, so that a missing picture stops prepare with a message instead of
                // being noticed halfway through painting.
                if (o.type == ObjectType::Image && !o.file.isEmpty()) {
                    const QString path = t.folder + QLatin1Char('/') + o.file;
                    if (!p.image.load(path))
                        fail(b, &o, QStringLiteral("a imagem \"%1\" não existe ou não se lê").arg(o.file));
                }
            }
        }

        // The counts are taken once, so rows have to be fetched before binding; those that come
        // later are not printed.
        masterCount = master ? slotList[static_cast<size_t>(masterSlot)].ds->recordCount() : 0;
        for (Extra& x : extras) x.count = slotList[static_cast<size_t>(x.slot)].ds->recordCount();
        detailIndex.clear();
        allDetails.clear();
        masterLinkField = -1;
        if (detail) {
            DataSet* dds = slotList[static_cast<size_t>(detailSlot)].ds;
            const int n = dds->recordCount();
            if (!detail->linkDetailField.isEmpty()) {
                const int df = dds->fieldIndex(detail->linkDetailField);
                if (df < 0)
                    fail(*detail, nullptr,
                         QStringLiteral("o campo \"%1.%2\" não existe")
                             .arg(detail->dataSet, detail->linkDetailField));
                masterLinkField =
                    slotList[static_cast<size_t>(masterSlot)].ds->fieldIndex(detail->linkMasterField);
                if (masterLinkField < 0)
                    fail(*detail, nullptr,
                         QStringLiteral("o campo \"%1.%2\" não existe")
                             .arg(master->dataSet, detail->linkMasterField));
                // Master and detail meet by the text of their values. Detail rows with the links
                // A, B, A give A the rows 0 and 2 and B the row 1.
                for (int r = 0; r < n; ++r) detailIndex[toText(dds->rowValue(r, df))].push_back(r);
            } else {
                allDetails.resize(n);
                for (int r = 0; r < n; ++r) allDetails[r] = r;
            }
        }
    }

    // Answers a reference, so a master row without details gets the static empty list rather than
    // a temporary.
    const QVector<int>& detailsOf(int masterRow) const {
        static const QVector<int> none;
        if (masterLinkField < 0) return allDetails;
        const auto it = detailIndex.constFind(
            toText(slotList[static_cast<size_t>(masterSlot)].ds->rowValue(masterRow, masterLinkField)));
        return it == detailIndex.constEnd() ? none : it.value();
    }

    // ---- the band sequence
    QVariant evalIn(RunState& s, const Expr& e) {
        // The context functions take no state as an argument and read `cur` instead. The old
        // pointer is put back so that an evaluation in the middle of a layout leaves the outer
        // state in place.
        RunState* saved = cur;
        cur = &s;
        QVariant v = e.eval(*this);
        cur = saved;
        return v;
    }

    // Adds the current row to the aggregates fed by this band. nextBand calls it after setting the
    // row and before handing out the band, so a total printed in the band itself already includes
    // its row.
    void accumulate(RunState& s, BandType feed, int extra = -1) {
        for (size_t i = 0; i < aggs.size(); ++i) {
            const AggInfo& a = aggs[i];
            if (a.feed != feed || a.extra != extra) continue;
            Acc& acc = s.accs[i];
            // Count takes each row without looking at its argument. The others pass over nulls:
            // 10, null, 20 count as 3 rows for Count, but Avg gives 30 / 2 = 15.
            if (a.node->aggregateKind == AggregateKind::Count) {
                ++acc.count;
                continue;
            }
            RunState* saved = cur;
            cur = &s;
            const QVariant value = EvalNode(*a.node->args[0], *this);
            cur = saved;
            if (!value.isValid() || value.isNull()) continue;
            const double x = toNumber(value);
            // The first value sets both ends; starting from the zeros of a new Acc, the minimum of
            // 5 and 8 would come out as 0.
            if (acc.count == 0) acc.min = acc.max = x;
            acc.sum += x;
            acc.min = std::min(acc.min, x);
            acc.max = std::max(acc.max, x);
            ++acc.count;
        }
    }

    // Clears the aggregates that belong to one group level, or to the page when the level is -2.
    void resetLevel(RunState& s, int level) {
        for (size_t i = 0; i < aggs.size(); ++i)
            if (aggs[i].resetLevel == level) s.accs[i] = Acc{};
    }

    // Answers the next band to print, or null at the end, with the state's rows set for that
    // band's expressions. Each call moves rows, lines and totals on, so a caller that cannot place
    // the band has to put back a copy of the state taken beforehand.
    const ReportBand* nextBand(RunState& s) {
        const int groups = static_cast<int>(groupHeaders.size());
        for (;;) {
            switch (s.phase) {
            case RunState::Title:
                s.phase = RunState::StartRow;
                if (title) {
                    s.ctxBand = BandType::ReportTitle;
                    return title;
                }
                break;
            case RunState::StartRow: {
                // Out of rows, or no data band at all: every group still open is closed, down to
                // level 0.
                if (!master || s.masterRow >= masterCount) {
                    s.phase = RunState::EndFooters;
                    s.footerLevel = s.openGroups - 1;
                    s.footerStop = 0;
                    break;
                }
                // The next row is tried on a copy, because the footers that may come first must
                // still see the previous row.
                RunState probe = s;
                probe.ctxMaster = s.masterRow;
                probe.ctxDetail = -1;
                int level = groups;
                // Finds the outermost level whose condition changed; the levels inside it break
                // with it. With three groups and a change at level 1, footers 2 and 1 print, then
                // headers 1 and 2, while level 0 stays open. On the first row no group is open, so
                // the level is 0.
                for (int l = 0; l < groups; ++l) {
                    if (l >= s.openGroups || evalIn(probe, groupHeaders[static_cast<size_t>(l)]->condition) !=
                                                 s.groupKeys.value(l)) {
                        level = l;
                        break;
                    }
                }
                s.footerLevel = s.openGroups - 1;
                s.footerStop = level;
                s.headerLevel = level;
                s.phase = RunState::Footers;
                break;
            }
            case RunState::Footers:
            case RunState::EndFooters:
                if (s.footerLevel >= s.footerStop) {
                    const int l = s.footerLevel--;
                    // The level counts as closed even when it has no footer to print.
                    s.openGroups = l;
                    if (const ReportBand* f = groupFooters[static_cast<size_t>(l)]) {
                        // The footer belongs to the group that has just ended, so it reads that
                        // group's last row and not the one about to start.
                        s.ctxMaster = s.lastMaster;
                        s.ctxDetail = s.lastDetail;
                        s.ctxBand = BandType::GroupFooter;
                        return f;
                    }
                    break;
                }
                s.phase = s.phase == RunState::Footers ? RunState::Headers : RunState::Extras;
                break;
            case RunState::Headers:
                if (s.headerLevel < groups) {
                    const int l = s.headerLevel++;
                    s.ctxMaster = s.masterRow;
                    s.ctxDetail = -1;
                    s.groupKeys.resize(groups);
                    s.groupKeys[l] = evalIn(s, groupHeaders[static_cast<size_t>(l)]->condition);
                    s.openGroups = l + 1;
                    // Done at the header rather than after the footer: the footer may be laid out
                    // again on the next page and still needs the total.
                    resetLevel(s, l);
                    s.ctxBand = BandType::GroupHeader;
                    return groupHeaders[static_cast<size_t>(l)];
                }
                s.phase = RunState::Master;
                break;
            case RunState::Master:
                // The row is set before accumulate, which reads the fields through it. lastDetail
                // is cleared so that a footer after a master row without details does not show an
                // earlier row's detail.
                s.ctxMaster = s.lastMaster = s.masterRow;
                s.ctxDetail = s.lastDetail = -1;
                ++s.masterLine;
                s.detailLine = 0;
                s.ctxBand = BandType::MasterData;
                accumulate(s, BandType::MasterData);
                s.phase = RunState::Details;
                s.detailPos = 0;
                return master;
            case RunState::Details: {
                if (detail) {
                    const QVector<int>& rows = detailsOf(s.masterRow);
                    if (s.detailPos < rows.size()) {
                        s.ctxMaster = s.masterRow;
                        s.ctxDetail = s.lastDetail = rows[s.detailPos++];
                        ++s.detailLine;
                        s.ctxBand = BandType::DetailData;
                        accumulate(s, BandType::DetailData);
                        return detail;
                    }
                }
                // Reached when the details are used up, or at once when there are none.
                ++s.masterRow;
                s.phase = RunState::StartRow;
                break;
            }
            case RunState::Extras:
                if (s.extra < static_cast<int>(extras.size())) {
                    const Extra& x = extras[static_cast<size_t>(s.extra)];
                    if (s.extraRow < x.count) {
                        s.ctxExtraSlot = x.slot;
                        s.ctxExtraRow = s.extraRow++;
                        ++s.extraLine;
                        s.ctxBand = BandType::MasterData;
                        accumulate(s, BandType::MasterData, s.extra);
                        return x.band;
                    }
                    // The next band starts with its own row and line count. A band without rows is
                    // passed over without printing.
                    ++s.extra;
                    s.extraRow = s.extraLine = 0;
                    break;
                }
                // Cleared so that the summary reads the last master and detail rows again and its
                // line number is the master's.
                s.ctxExtraSlot = s.ctxExtraRow = -1;
                s.phase = RunState::SummaryBand;
                break;
            case RunState::SummaryBand:
                s.phase = RunState::Done;
                if (summary) {
                    s.ctxMaster = s.lastMaster;
                    s.ctxDetail = s.lastDetail;
                    s.ctxBand = BandType::Summary;
                    return summary;
                }
                break;
            case RunState::Done:
                return nullptr;
            }
        }
    }

    // ---- layout of one band
    QString formatValue(const QVariant& v, const QString& format, const Field* field) const {
        // A null prints as nothing, whatever the format. A format applies to dates and to numbers
        // other than booleans; other types ignore it. Without one, a part that is a single field
        // uses the field's own display text.
        if (!v.isValid() || v.isNull()) return {};
        if (!format.isEmpty()) {
            if (v.typeId() == QMetaType::QDate) return v.toDate().toString(format);
            if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(format);
            if (isNumeric(v) && v.typeId() != QMetaType::Bool) return formatWithMask(v.toDouble(), format);
            return toText(v);
        }
        if (field) return field->displayText(v);
        return toText(v);
    }

    QString textOf(RunState& s, const ReportObject& o, const ObjPrep& p) {
        QString text;
        for (qsizetype i = 0; i < o.parts.size(); ++i) {
            const TextPart& part = o.parts[i];
            if (part.expr.isEmpty())
                text += part.literal;
            else
                text += formatValue(evalIn(s, part.expr), o.format, p.partFields[static_cast<size_t>(i)]);
        }
        return text;
    }

    // Used both for measuring and for painting, so that a box grown to its text breaks the lines
    // where the painter will.
    static int textFlags(const ReportObject& o) {
        int f = static_cast<int>(o.align);
        if (o.wrap) f |= Qt::TextWordWrap;
        return f;
    }

    // Works out a band's values and sizes for the current row without painting. The first pass
    // sizes each object on its own and notes by how much it changed; the second moves the objects
    // by the changes above them.
    BandLayout layout(RunState& s, const ReportBand& b) {
        BandLayout out;
        const size_t n = b.objects.size();
        out.items.resize(n);
        std::vector<double> delta(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const ReportObject& o = b.objects[i];
            const ObjPrep& p = prep[&o];
            PlacedObject& item = out.items[i];
            item.obj = &o;
            item.rect = mmRect(o.rect);
            switch (o.type) {
            case ObjectType::Text: {
                item.text = textOf(s, o, p);
                if (o.canGrow || o.canShrink) {
                    // At least 1, since a box narrower than its two margins would give a negative
                    // width.
                    const double w = std::max(1.0, item.rect.width() - 2 * kTextPad);
                    const double need =
                        item.text.isEmpty()
                            ? 0
                            : p.metrics->boundingRect(QRectF(0, 0, w, 1e7), textFlags(o), item.text)
                                      .height() +
                                  2 * kTextPad;
                    double h = item.rect.height();
                    // In a box 50 high, a text needing 80 grows it to 80, and one needing 20
                    // shrinks it to 20. With both allowed the height is just what the text needs;
                    // with one, the other direction keeps the design height.
                    if (o.canGrow) h = std::max(h, need);
                    if (o.canShrink) h = std::min(h, need);
                    delta[i] = h - item.rect.height();
                    item.rect.setHeight(h);
                }
                break;
            }
            case ObjectType::RichText: {
                item.text = textOf(s, o, p);
                if (!o.expr.isEmpty()) item.value = evalIn(s, o.expr);
                if (o.canGrow || o.canShrink) {
                    QTextDocument doc;
                    const double scale =
                        layRichText(doc, o, item.text, item.value, p.font, t.folder, item.rect.width());
                    // A field's empty text takes no room: what lies below moves up to it.
                    const bool empty = !o.expr.isEmpty() && doc.isEmpty();
                    const double need = empty ? 0 : doc.size().height() * scale;
                    double h = item.rect.height();
                    if (o.canGrow) h = std::max(h, need);
                    if (o.canShrink) h = std::min(h, need);
                    delta[i] = h - item.rect.height();
                    item.rect.setHeight(h);
                }
                break;
            }
            case ObjectType::Image:
            case ObjectType::Barcode:
                if (!o.expr.isEmpty()) item.value = evalIn(s, o.expr);
                break;
            default:
                break;
            }
        }
        // What grows pushes down what lies below it.
        double bottom = 0;
        // Above and below are judged by the design rectangles, so the outcome does not depend on
        // the order of the objects. The small tolerance lets an object touching the edge above it
        // count as below. A negative change moves it up.
        for (size_t i = 0; i < n; ++i) {
            const QRectF design = mmRect(b.objects[i].rect);
            double shift = 0;
            for (size_t j = 0; j < n; ++j)
                if (j != i && delta[j] != 0 && mmRect(b.objects[j].rect).bottom() <= design.top() + 0.01)
                    shift += delta[j];
            out.items[i].rect.translate(0, shift);
            // The top is taken into account as well because a line may be drawn upwards, with its
            // bottom above its top.
            bottom = std::max(bottom, std::max(out.items[i].rect.bottom(), out.items[i].rect.top()));
        }
        // A band keeps at least its design height unless it may shrink; then its lowest object
        // decides, and a band without objects has no height.
        out.height = b.canShrink ? bottom : std::max(mm(b.height), bottom);
        return out;
    }

    // A text object's lines, top and bottom from the band's top, as they are painted. A
    // line goes with the part of a cut band its top is in (lines may overlap by a
    // negative leading, so their bottoms could lose one).
    std::vector<std::pair<double, double>> textLines(const PlacedObject& item) {
        const ReportObject& o = *item.obj;
        const ObjPrep& p = prep[&o];
        std::vector<std::pair<double, double>> lines;
        if (o.type == ObjectType::RichText) {
            if (item.text.isEmpty() && item.value.isNull()) return lines;
            QTextDocument doc;
            const double scale =
                layRichText(doc, o, item.text, item.value, p.font, t.folder, item.rect.width());
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
                // Block and line positions are in the document's units and are scaled to the
                // report's before the object's top is added.
                const double top = item.rect.top() + doc.documentLayout()->blockBoundingRect(b).top() * scale;
                const QTextLayout* tl = b.layout();
                for (int i = 0; tl && i < tl->lineCount(); ++i)
                    lines.emplace_back(top + tl->lineAt(i).rect().top() * scale,
                                       top + tl->lineAt(i).rect().bottom() * scale);
            }
            return lines;
        }
        if (item.text.isEmpty()) return lines;
        QTextLayout tl;
        const double top = layoutPlain(item, tl);
        for (int i = 0; i < tl.lineCount(); ++i)
            lines.emplace_back(top + tl.lineAt(i).y(), top + tl.lineAt(i).y() + tl.lineAt(i).height());
        return lines;
    }

    // Lays a text object's text out as the painter does (lines apart by the font's
    // leading); answers where, from the band's top, the layout's top is.
    double layoutPlain(const PlacedObject& item, QTextLayout& tl) {
        const ReportObject& o = *item.obj;
        const ObjPrep& p = prep[&o];
        QString text = item.text;
        // QTextLayout does not break at a newline character; the line separator is what it breaks
        // at.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        tl.setText(text);
        tl.setFont(p.font);
        QTextOption option(o.align & Qt::AlignHorizontal_Mask);
        // Without word wrap the lines still break at the separators put in above.
        option.setWrapMode(o.wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
        tl.setTextOption(option);
        const double width = std::max(1.0, item.rect.width() - 2 * kTextPad);
        const double leading = p.metrics->leading();
        // Starts one leading short so that the first line sits at 0. With a leading of 2 and three
        // lines of 10 they stand at 0, 12 and 24, and the height is 34.
        double height = -leading;
        tl.beginLayout();
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            line.setLineWidth(width);
            height += leading;
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        tl.endLayout();
        const double room = item.rect.height() - 2 * kTextPad;
        double top = item.rect.top() + kTextPad;
        // A text taller than its room stays at the top, so that its beginning is shown. In a room
        // of 50, a height of 34 moves down 16 at the bottom and 8 when centred.
        if (height < room && (o.align & Qt::AlignBottom)) top += room - height;
        if (height < room && (o.align & Qt::AlignVCenter)) top += (room - height) / 2;
        return top;
    }

    // Where a band that does not fit is cut: at most `limit` from its top, at the top of
    // a line of every text it crosses; `limit` itself when a line is taller than the
    // room from `from`.
    double breakAt(const BandLayout& l, double from, double limit) {
        double cut = limit;
        // Moving the cut up for one text can make it cross a line of another, so the texts are
        // gone through again until the cut stays put. The number of passes is bounded.
        for (int pass = 0; pass < 16; ++pass) {
            double next = cut;
            for (const PlacedObject& item : l.items) {
                if (item.obj->type != ObjectType::Text && item.obj->type != ObjectType::RichText) continue;
                if (!(item.rect.top() < next && next < item.rect.bottom())) continue;
                // Before the first line that does not end above the cut.
                for (const auto& [top, bottom] : textLines(item))
                    if (bottom > next + 0.01) {
                        // With lines at 0-40, 40-80 and 80-120 and a limit of 100, the cut moves
                        // to 80. A line that starts where this part starts does not move it, or
                        // the part would have no height.
                        if (top > from + 0.01) next = std::min(next, top);
                        break;
                    }
            }
            if (next >= cut) break;
            cut = next;
        }
        return cut;
    }

    // Paints the band's part from `from` to `to` (from its top) at `y`; a text that part
    // cuts shows its lines inside it only, so a page holds no text it does not show.
    void paintBand(QPainter& painter, const BandLayout& l, double x, double y, double from = 0,
                   double to = std::numeric_limits<double>::infinity()) {
        // Shifts the origin so that the height `from` of the band lands at the given y; the
        // objects keep their positions from the band's top.
        y -= from;
        for (const PlacedObject& item : l.items) {
            const ReportObject& o = *item.obj;
            const ObjPrep& p = prep[&o];
            // Objects outside the part are left out. The test on `from` keeps a flat line at the
            // very top of a band, whose bottom is 0, in the first part.
            if (item.rect.top() >= to - 0.01 || (item.rect.bottom() <= from + 0.01 && from > 0)) continue;
            const bool cut = item.rect.top() < from - 0.01 || item.rect.bottom() > to + 0.01;
            const QRectF r = item.rect.translated(x, y);
            switch (o.type) {
            case ObjectType::Text:
                if (o.background.isValid()) painter.fillRect(r, o.background);
                if (!item.text.isEmpty() && cut) {
                    QTextLayout tl;
                    const double top = layoutPlain(item, tl);
                    painter.setFont(p.font);
                    painter.setPen(o.color);
                    for (int i = 0; i < tl.lineCount(); ++i) {
                        const QTextLine line = tl.lineAt(i);
                        const double lineTop = top + line.y();
                        // A line is drawn in the part that holds its top. As the parts follow one
                        // another without a gap, it appears once.
                        if (lineTop >= from - 0.01 && lineTop < to - 0.01)
                            line.draw(&painter, QPointF(x + item.rect.left() + kTextPad, y + top));
                    }
                } else if (!item.text.isEmpty()) {
                    painter.setFont(p.font);
                    painter.setPen(o.color);
                    painter.drawText(r.adjusted(kTextPad, kTextPad, -kTextPad, -kTextPad), textFlags(o),
                                     item.text);
                }
                if (o.border > 0) {
                    painter.setPen(QPen(o.borderColor, mm(o.border)));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
                break;
            case ObjectType::RichText: {
                if (o.background.isValid()) painter.fillRect(r, o.background);
                QTextDocument doc;
                // Laid out again because the band's layout keeps just the text and value, not the
                // document. The painter is scaled back to report units, so the area drawn is
                // divided by the same scale.
                const double scale = layRichText(doc, o, item.text, item.value, p.font, t.folder, r.width());
                painter.save();
                painter.translate(r.topLeft());
                painter.scale(scale, scale);
                doc.drawContents(&painter, QRectF(0, 0, r.width() / scale, r.height() / scale));
                painter.restore();
                break;
            }
            case ObjectType::Image: {
                QImage img = p.image;
                // The picture from the template's file goes first, else the bytes from the
                // expression. Bytes that are no picture leave the place empty.
                if (img.isNull()) img = QImage::fromData(item.value.toByteArray());
                if (img.isNull()) break;
                QRectF target = r;
                if (o.keepAspect) {
                    QSizeF s = img.size();
                    // A picture of 200 by 100 in a box of 50 by 50 becomes 50 by 25 and is
                    // centred, with 12.5 free above and below.
                    s.scale(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.topLeft(), s);
                    target.moveCenter(r.center());
                }
                painter.drawImage(target, img);
                break;
            }
            case ObjectType::Line:
                painter.setPen(QPen(o.color, mm(o.lineWidth)));
                // Drawn from corner to corner, so a rectangle without height gives a horizontal
                // line.
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ObjectType::Rect:
                // A Qt pen of width 0 still draws a thin line, so no outline has to be asked for
                // with NoPen.
                painter.setPen(o.lineWidth > 0 ? QPen(o.color, mm(o.lineWidth)) : QPen(Qt::NoPen));
                painter.setBrush(o.background.isValid() ? QBrush(o.background) : QBrush(Qt::NoBrush));
                painter.drawRect(r);
                break;
            case ObjectType::Barcode:
                // The answer is not used: a value that cannot be coded leaves the place blank and
                // the report goes on.
                PaintBarcode(painter, r, o.barcodeType, toText(item.value), o.showText, p.font);
                break;
            }
        }
    }

    // ---- pages
    // Lays out the page that starts at `s` (painting it when a painter is given) and
    // leaves `s` at the start of the next page; false when the report ended on it.
    bool runPage(RunState& s, QPainter* painter) {
        // Page number and page totals are set before anything is laid out, since the page header
        // may already print them.
        ++s.page;
        resetLevel(s, -2);
        const QSizeF page = t.orientedPageSize();
        const double left = mm(t.marginLeft);
        double y = mm(t.marginTop);
        // The footer's place comes from its design height, so the room for the other bands is
        // known before the footer is laid out.
        const double footerTop =
            mm(page.height() - t.marginBottom) - (pageFooter ? mm(pageFooter->height) : 0);
        int placed = 0;
        bool more = true;
        // For the page header and footer, which are painted whole and are not cut. Without a
        // painter it just moves y, so measuring and painting take the same steps.
        const auto place = [&](const ReportBand& b) {
            RunState* saved = cur;
            cur = &s;
            const BandLayout l = layout(s, b);
            if (painter) paintBand(*painter, l, left, y);
            cur = saved;
            y += l.height;
        };
        // Places the band's part from `from` down, cut between lines where it would pass
        // `bottom` when a part of some height fits; answers where the part ends.
        const auto placePart = [&](const BandLayout& l, double from, double bottom) {
            double to = l.height;
            // With less than kMinSplit left the band is placed whole, even past the bottom. That
            // matters for the first band on a page: it always goes somewhere, and the report moves
            // on.
            if (y + l.height - from > bottom + 0.01 && bottom - y >= kMinSplit) {
                to = breakAt(l, from, from + (bottom - y));
                if (to <= from + 0.01) to = from + (bottom - y);
            }
            if (painter) {
                painter->save();
                if (to < l.height || from > 0)
                    painter->setClipRect(QRectF(0, y, mm(page.width()), to - from), Qt::IntersectClip);
                // The last part gets no lower bound, so a text that ends a hair below the band's
                // height is not treated as cut.
                paintBand(*painter, l, left, y, from,
                          to < l.height ? to : std::numeric_limits<double>::infinity());
                painter->restore();
            }
            y += to - from;
            return to;
        };
        // A title taller than the page goes on over the next pages like any band, above
        // the page header that still prints under it.
        bool titleGoesOn = false;
        if (s.phase == RunState::Title && title) {
            nextBand(s);
            RunState* saved = cur;
            cur = &s;
            const BandLayout l = layout(s, *title);
            // The title is printed above the page header, so room for the header is kept free
            // below it.
            const double to = placePart(l, 0, footerTop - (pageHeader ? mm(pageHeader->height) : 0));
            cur = saved;
            ++placed;
            if (to < l.height) {
                s.splitBand = title;
                s.splitOffset = to;
                titleGoesOn = true;
            }
        }
        if (pageHeader) {
            // The header changes just the band type. The rows stay those of the last band placed,
            // so a master field in the header reads that row, and is empty on the first page.
            const BandType keep = s.ctxBand;
            s.ctxBand = BandType::PageHeader;
            place(*pageHeader);
            s.ctxBand = keep;
        }
        while (!titleGoesOn) {
            // Taken before nextBand so that a band which does not fit can be handed back. Its row,
            // line number and totals go back with it, and the page footer does not add a row that
            // prints on the next page.
            RunState before = s;
            // A band cut on the previous page goes on first, without nextBand: its row has already
            // been counted.
            const ReportBand* b = s.splitBand;
            const double from = s.splitOffset;
            s.splitBand = nullptr;
            s.splitOffset = 0;
            if (!b) b = nextBand(s);
            if (!b) {
                more = false;
                break;
            }
            RunState* saved = cur;
            cur = &s;
            const BandLayout l = layout(s, *b);
            const double rest = l.height - from;
            // A band moves to the next page when it asks for a new one or does not fit, but not as
            // the first on the page: without that exception an oversized band, or one asking for a
            // new page, would be put off for ever.
            if (from == 0 && placed > 0 && (b->newPage || y + rest > footerTop + 0.01)) {
                cur = saved;
                s = std::move(before);
                break;
            }
            // Taller than the room left on a page of its own: this page takes what fits,
            // cut between lines, and the rest goes on on the next.
            const double to = placePart(l, from, footerTop);
            cur = saved;
            ++placed;
            if (to < l.height) {
                s.splitBand = b;
                s.splitOffset = to;
                break;
            }
        }
        // Set at its fixed place however little the page holds. Its totals cover the rows placed
        // above, as they were cleared when the page began.
        if (pageFooter) {
            y = footerTop;
            s.ctxBand = BandType::PageFooter;
            place(*pageFooter);
        }
        return more;
    }
};

Report::Report(const ReportTemplate& reportTemplate) : d(std::make_unique<Impl>()) {
    d->t = reportTemplate;
    // Nodes of our own: binding marks them with this report's data sets.
    for (ReportBand& b : d->t.bands) {
        b.condition = b.condition.clone();
        for (ReportObject& o : b.objects) {
            o.expr = o.expr.clone();
            for (TextPart& part : o.parts) part.expr = part.expr.clone();
        }
    }
    // The template's variables come with their starting values; setVariable can replace them
    // later.
    for (qsizetype i = 0; i < d->t.variables.size(); ++i)
        d->vars.insert(d->t.variables[i].toUpper(), d->t.variableValues.value(i));
}

Report::~Report() = default;

const ReportTemplate& Report::reportTemplate() const {
    return d->t;
}

// Does not take ownership: the data set must live as long as the report is prepared or painted. A
// report prepared earlier has to be prepared again, because its slots and row counts belong to the
// old data.
void Report::setDataSet(const QString& name, DataSet* dataSet) {
    d->slotsByName.insert(name.toUpper(), Slot{name, dataSet});
    d->isPrepared = false;
}

DataSet* Report::dataSet(const QString& name) const {
    return d->dataSet(name);
}

// bindExpr refuses a variable it does not know, so one that the template does not declare must be
// set before prepare.
void Report::setVariable(const QString& name, const QVariant& value) {
    d->vars.insert(name.toUpper(), value);
}

QVariant Report::variable(const QString& name) const {
    return d->vars.value(name.toUpper());
}

// Runs the template's queries, reads each one to its end and registers it like any other data set.
// Failures leave as ReportError with the query's place in the template.
void Report::openQueries(db::Database& database, const QueryCheck& check, int maxRows) {
    for (const ReportQuery& q : d->t.queries) {
        // A data set already registered under the name takes the query's place, so the caller's
        // own must be set before this call.
        if (d->slotsByName.contains(q.name.toUpper())) continue;
        // Made for the first query that is really run and shared by the others, then kept with the
        // data sets for the report's life.
        if (!d->queryTransaction)
            d->queryTransaction =
                std::make_unique<db::Transaction>(database, db::TransactionOptions::reading());
        auto ds = std::make_unique<FibDataSet>(database);
        ds->setObjectName(q.name);
        ds->setReadTransaction(d->queryTransaction.get());
        ds->setReadOnly(true);
        const QString place = placeText(d->t.name, q.line, QString(), QString());
        try {
            if (check) {
                // Asked before the data set gets the SQL; an empty answer lets the query run, any
                // other text is the reason for refusing it.
                const QString why = check(*d->queryTransaction, q.sql);
                if (!why.isEmpty())
                    throw ReportError(place +
                                      QStringLiteral(": o conjunto de dados \"%1\" não pode ser aberto: %2")
                                          .arg(q.name, why));
            }
            ds->setSelectSql(q.sql);
            ds->open();
            qint64 rows = 0;
            // Binding counts the rows present, so all of them are fetched here. The bound is
            // tested after each batch: with a maximum of 10000 and full batches of 4096 the third
            // one, at 12288, stops it.
            while (ds->canFetchMore()) {
                const int got = ds->fetchMore(4096);
                rows += got;
                if (rows > maxRows)
                    throw ReportError(place +
                                      QStringLiteral(": o conjunto de dados \"%1\" tem mais de %2 linhas; "
                                                     "restrinja a consulta.")
                                          .arg(q.name, QLocale(QLocale::Portuguese).toString(maxRows)));
                // Ends the loop if no row comes although more were announced.
                if (got == 0) break;
            }
        } catch (const db::DbError& e) {
            throw ReportError(
                placeText(d->t.name, q.line, QString(), QString()) +
                QStringLiteral(": o conjunto de dados \"%1\" não abriu: %2").arg(q.name, e.message()));
        } catch (const DataSetError& e) {
            throw ReportError(
                placeText(d->t.name, q.line, QString(), QString()) +
                QStringLiteral(": o conjunto de dados \"%1\" não abriu: %2").arg(q.name, e.message()));
        }
        // The data set stays at the same address when its ownership moves to the list, so the
        // pointer registered here remains good.
        setDataSet(q.name, ds.get());
        d->queryDataSets.push_back(std::move(ds));
    }
}

// Must run before any page is painted, and again after a data set has been replaced. If it throws,
// the report stays unprepared and counts no pages.
void Report::prepare() {
    d->isPrepared = false;
    d->checkpoints.clear();
    d->totalPages = 0;
    d->bind();
    RunState s;
    // Sized after `bind`, which is what finds the aggregates and groups.
    s.accs.assign(d->aggs.size(), Acc{});
    s.groupKeys.resize(static_cast<qsizetype>(d->groupHeaders.size()));
    for (;;) {
        // Copied before runPage moves the state on to the next page. A report without any rows
        // still gets one page, since the first state is stored before the end is known.
        d->checkpoints.push_back(s);
        if (!d->runPage(s, nullptr)) break;
    }
    d->checkpoints.shrink_to_fit();
    d->totalPages = static_cast<int>(d->checkpoints.size());
    d->isPrepared = true;
}

bool Report::prepared() const {
    return d->isPrepared;
}

// 0 until prepare has succeeded, so a caller looping over the pages paints nothing.
int Report::pageCount() const {
    return d->isPrepared ? d->totalPages : 0;
}

QSizeF Report::pageSizeMm() const {
    return d->t.orientedPageSize();
}

bool Report::landscape() const {
    return d->t.landscape;
}

QString Report::title() const {
    return d->t.title.isEmpty() ? d->t.name : d->t.title;
}

void Report::paintPage(int index, QPainter& painter) {
    if (!d->isPrepared || index < 0 || index >= d->totalPages) return;
    // A copy, so the stored state stays untouched and pages can be painted in any order and more
    // than once. An index outside the report paints nothing.
    RunState s = d->checkpoints[static_cast<size_t>(index)];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    d->runPage(s, &painter);
    painter.restore();
}

// Answers a prepared report, or null after showing the error. The order counts: the caller's data
// sets go in before the queries, so that they can replace them, and the variables before prepare,
// which checks their names.
std::unique_ptr<Report> OpenReport(const QString& templatePath, const QHash<QString, DataSet*>& dataSets,
                                   const QVariantHash& variables, db::Database* queries,
                                   const QueryCheck& check) {
    try {
        auto report = std::make_unique<Report>(LoadReportTemplate(templatePath));
        for (auto it = dataSets.constBegin(); it != dataSets.constEnd(); ++it)
            report->setDataSet(it.key(), it.value());
        if (queries) report->openQueries(*queries, check);
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
            report->setVariable(it.key(), it.value());
        report->prepare();
        return report;
    } catch (const ReportError& e) {
        // The qualified name reaches the function in kv; inside this namespace the plain name is
        // the exception caught here.
        kv::ReportError(e.message());
    } catch (const ExprError& e) {
        kv::ReportError(e.message());
    } catch (const DataSetError& e) {
        kv::ReportError(e.message());
    }
    return nullptr;
}

} // namespace kv::report

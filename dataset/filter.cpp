/*
 * Parses a filter condition such as [fName] like 'A%' and fQty > 0 into a tree of expression
 * nodes, then evaluates that tree against a row's values. Parser is a recursive descent parser: or
 * binds loosest, then and, then not and parentheses, then a single field-operator-literal
 * comparison. Field names are turned into column indexes once, through the caller's resolve
 * function. Compare, Logic and Not nodes evaluate by index, using compareValues for ordering and
 * likeMatch for like. Syntax errors throw DataError quoting the whole condition.
 */
#include "dataset/filter.h"

#include "dataset/errors.h"

namespace tessor::data {

namespace {

// Bool counts as a number, so a true/false field compares against the 1 and 0 that the parser
// makes of true and false.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

}  // namespace

int compareValues(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    // Nulls sort before every other value and are equal to each other.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    // Numeric when either side is a number and both convert: "10" against 9 compares as 10 > 9,
    // not as text.
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Dates and date-times compare as QDateTime, so a date can be ordered against a date-time.
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDate ||
        b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.isValid() && y.isValid()) return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Anything else compares as text, ignoring case.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

bool likeMatch(const QString& text, const QString& pattern) {
    // iterative wildcard match with backtracking on the last %
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < text.size()) {
        // _ matches any one character; other characters match ignoring case.
        if (p < pattern.size() && (pattern[p] == u'_' || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'%') {
            // Remembers the % and the text position; on a later mismatch, the % absorbs one more
            // character and matching retries. Example: "abc" against "a%c": the % marks position
            // 1, 'b' fails against 'c', the retry from position 2 matches 'c'.
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%') ++p;
    // Trailing % signs may match nothing, so "ab" matches "ab%".
    return p == pattern.size();
}

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

struct Compare : FilterExpr {
    int field;
    Op op;
    QVariant literal;
    bool eval(const QVariantList& values) const override {
        const QVariant& v = values[field];
        // like never matches null; the value is compared as text.
        if (op == Op::Like) return !v.isNull() && likeMatch(v.toString(), literal.toString());
        if (literal.isNull()) {
            // = null also matches an empty string; any operator other than = or <> against null is
            // false.
            const bool null = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            return op == Op::Eq ? null : (op == Op::Ne ? !null : false);
        }
        // A null value satisfies only <>.
        if (v.isNull()) return op == Op::Ne;
        const int c = compareValues(v, literal);
        switch (op) {
            case Op::Eq: return c == 0;
            case Op::Ne: return c != 0;
            case Op::Lt: return c < 0;
            case Op::Gt: return c > 0;
            case Op::Le: return c <= 0;
            case Op::Ge: return c >= 0;
            case Op::Like: break;
        }
        return false;
    }
};

struct Logic : FilterExpr {
    bool isAnd;
    std::shared_ptr<FilterExpr> a, b;
    bool eval(const QVariantList& values) const override {
        // Short-circuits: the right side is not evaluated when the left side decides the result.
        return isAnd ? (a->eval(values) && b->eval(values)) : (a->eval(values) || b->eval(values));
    }
};

struct Not : FilterExpr {
    std::shared_ptr<FilterExpr> a;
    bool eval(const QVariantList& values) const override { return !a->eval(values); }
};

class Parser {
public:
    // Holds references to the text and to resolve, so both must outlive the parser;
    // FilterExpr::parse uses it within one call.
    Parser(const QString& text, const FilterExpr::Resolve& resolve) : s_(text), resolve_(resolve) {}

    std::shared_ptr<FilterExpr> parse() {
        auto e = orExpr();
        skip();
        // Anything left after a full or-expression, such as an unmatched ')', is an error.
        if (i_ < s_.size()) fail(QStringLiteral("多余的内容"));
        return e;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw DataError(QStringLiteral("过滤条件有误（%1）：%2").arg(what, s_));
    }
    void skip() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    }
    bool keyword(const char* word) {
        skip();
        const QLatin1String w(word);
        // Matches case-insensitively and as a whole word: "order" does not match or, because the
        // next character is a letter.
        if (s_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        const qsizetype end = i_ + w.size();
        if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == u'_')) return false;
        i_ = end;
        return true;
    }
    std::shared_ptr<FilterExpr> orExpr() {
        auto left = andExpr();
        // The loop builds a left-leaning tree, so a or b or c evaluates as (a or b) or c.
        while (keyword("or")) {
            auto l = std::make_shared<Logic>();
            l->isAnd = false;
            l->a = left;
            l->b = andExpr();
            left = l;
        }
        return left;
    }
    std::shared_ptr<FilterExpr> andExpr() {
        auto left = notExpr();
        while (keyword("and")) {
            auto l = std::make_shared<Logic>();
            l->isAnd = true;
            l->a = left;
            l->b = notExpr();
            left = l;
        }
        return left;
    }
    std::shared_ptr<FilterExpr> notExpr() {
        // not applies only to the next not, parenthesis or comparison, so in not a = 1 and b = 2
        // only the first comparison is negated.
        if (keyword("not")) {
            auto n = std::make_shared<Not>();
            n->a = notExpr();
            return n;
        }
        skip();
        if (i_ < s_.size() && s_[i_] == u'(') {
            ++i_;
            auto e = orExpr();
            skip();
            if (i_ >= s_.size() || s_[i_] != u')') fail(QStringLiteral("缺少右括号"));
            ++i_;
            return e;
        }
        return comparison();
    }
    std::shared_ptr<FilterExpr> comparison() {
        skip();
        QString name;
        // A bracketed name may hold any characters up to the first ], spaces included.
        if (i_ < s_.size() && s_[i_] == u'[') {
            const qsizetype close = s_.indexOf(u']', i_);
            if (close < 0) fail(QStringLiteral("缺少 ]"));
            name = s_.mid(i_ + 1, close - i_ - 1);
            i_ = close + 1;
        } else {
            const qsizetype start = i_;
            while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_')) ++i_;
            name = s_.mid(start, i_ - start);
        }
        if (name.isEmpty()) fail(QStringLiteral("缺少字段名"));
        auto c = std::make_shared<Compare>();
        // resolve returns a column index, or a negative number for an unknown name.
        c->field = resolve_(name);
        if (c->field < 0) fail(QStringLiteral("未知字段 %1").arg(name));
        skip();
        if (keyword("like")) {
            c->op = Op::Like;
        } else {
            // Two-character operators are tried first, so <= is not read as < followed by =.
            static const std::pair<const char*, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                             {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
            bool found = false;
            for (const auto& [text, op] : ops) {
                const QLatin1String t(text);
                if (s_.mid(i_, t.size()) == t) {
                    c->op = op;
                    i_ += t.size();
                    found = true;
                    break;
                }
            }
            if (!found) fail(QStringLiteral("缺少比较符"));
        }
        c->literal = literal();
        return c;
    }
    QVariant literal() {
        skip();
        if (i_ >= s_.size()) fail(QStringLiteral("缺少值"));
        // Inside quotes, a doubled quote stands for one: 'it''s' gives it's.
        if (s_[i_] == u'\'') {
            QString v;
            for (++i_;; ++i_) {
                if (i_ >= s_.size()) fail(QStringLiteral("引号不配对"));
                if (s_[i_] == u'\'') {
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
                        v += u'\'';
                        ++i_;
                    } else {
                        ++i_;
                        break;
                    }
                } else {
                    v += s_[i_];
                }
            }
            return v;
        }
        // null, true and false are keywords; true and false become the integers 1 and 0.
        if (keyword("null")) return QVariant();
        if (keyword("true")) return 1;
        if (keyword("false")) return 0;
        const qsizetype start = i_;
        if (s_[i_] == u'-' || s_[i_] == u'+') ++i_;
        while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == u'.')) ++i_;
        bool ok = false;
        const double d = s_.mid(start, i_ - start).toDouble(&ok);
        if (!ok) fail(QStringLiteral("无效的值"));
        return d;
    }

    const QString& s_;
    const FilterExpr::Resolve& resolve_;
    // The current position in s_; each method advances it past what it consumed.
    qsizetype i_ = 0;
};

}  // namespace

std::shared_ptr<FilterExpr> FilterExpr::parse(const QString& text, const Resolve& resolve) {
    // The parser lives only for this call, so the references it holds stay valid.
    return Parser(text, resolve).parse();
}

}  // namespace tessor::data

#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kv {
class DataSet;
}

namespace kv::report {

// A template expression that does not parse, or names what is not there.
class ExprError : public std::runtime_error {
public:
    ExprError(const QString& message, int position = -1);
    const QString& message() const { return m_message; }
    int position() const { return m_position; }

private:
    QString m_message;
    int m_position;
};

enum class AggregateKind { Sum, Count, Avg, Min, Max };

// What an expression reads while it is evaluated: the renderer answers it.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual QVariant fieldValue(int slot, int fieldIndex) const = 0;
    // Report variables and the built-ins (Page, TotalPages, Date, Time, Line).
    virtual QVariant variable(const QString& name) const = 0;
    virtual QVariant aggregate(int id) const = 0;
    // The report's data sets by user name; nullptr when there is none of that name.
    virtual kv::DataSet* dataSet(const QString& name) const = 0;
};

struct ExprNode {
    enum Kind { Literal, Field, Variable, Unary, Binary, Call, Aggregate };
    Kind kind = Literal;
    QVariant literal;
    QString name;  // data set (Field), variable, function or aggregate name
    QString field; // Field
    int op = 0;    // Unary/Binary: the operator's token
    int slot = -1, fieldIndex = -1;
    int aggregateId = -1;
    AggregateKind aggregateKind = AggregateKind::Sum;
    QString aggregateBand; // the data band whose rows feed it ("" = chosen by the template)
    int position = 0;
    int height = 1; // the longest path down to a leaf; bounded by the parser
    std::vector<std::unique_ptr<ExprNode>> args;
};

// One expression: fields as DataSet.FIELD, variables, literals ("text", 'text', 1.5),
// + - * / on numbers (+ joins text), = <> < > <= >=, AND OR NOT, parentheses and the
// report functions. Nothing in it is ever run as code.
class Expr {
public:
    Expr() = default;
    static Expr parse(const QString& text);
    // A copy with nodes of its own (binding marks the nodes).
    Expr clone() const;
    QVariant eval(ExprContext& context) const;
    bool isEmpty() const { return !m_root; }
    const QString& text() const { return m_text; }
    ExprNode* root() const { return m_root.get(); }
    // Calls f for every node, depth first.
    template <typename F> void visit(F&& f) const {
        if (m_root) visitNode(m_root.get(), f);
    }
    // The node itself when the expression is one field reference.
    const ExprNode* singleField() const {
        return m_root && m_root->kind == ExprNode::Field ? m_root.get() : nullptr;
    }

private:
    template <typename F> static void visitNode(ExprNode* n, F& f) {
        f(*n);
        for (auto& a : n->args) visitNode(a.get(), f);
    }
    QString m_text;
    std::shared_ptr<ExprNode> m_root;
};

// Text with [expression] parts; "[[" is a plain "[".
struct TextPart {
    QString literal;
    Expr expr; // empty for a literal part
};
QVector<TextPart> parseTextParts(const QString& text);

// One node of a parsed expression (an aggregate's argument, say).
QVariant EvalNode(const ExprNode& node, ExprContext& context);

// Value helpers shared by the evaluator and the functions.
double toNumber(const QVariant& v);
bool toBool(const QVariant& v);
bool isNumeric(const QVariant& v);
QString toText(const QVariant& v);

} // namespace kv::report

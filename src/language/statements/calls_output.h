// Call statements (a procedure name as a statement, Call), expression statements,
// Debug.Print, Wait and Rem.
#pragma once

#include <windows.h>

#include "engine/call.h"
#include "language/keyword_registry.h"
#include "engine/line_array.h"

namespace qv {

// A procedure called as a statement: runs the call element and pops its result.
class CallStatement final : public Statement {
public:
    // keyword: Token::Call when written with Call (listed with it), else 0.
    static CallStatement *Create(ExprNode *call, int keyword);
    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;
    int Keyword() const override { return keyword_; }

private:
    CallStatement(ExprNode *call, int keyword) : call_(call), keyword_(keyword) {}
    ExprNode *call_;
    int keyword_;
};

// A member call run for its effect (the expression yields nothing or its value is
// dropped): runs the element and pops what it left, if anything.
class ExpressionStatement final : public Statement {
public:
    static ExpressionStatement *Create(ExprNode *expression);
    void Destroy() override;
    bool Step(Progress &progress) override;
    void List(TextBuffer &out) const override;

private:
    explicit ExpressionStatement(ExprNode *expression) : expression_(expression) {}
    ExprNode *expression_;
};

// The Call, Debug and Wait statements (Rem is the framework's).
extern const HandlerFamily kCallsOutputFamily;

}  // namespace qv

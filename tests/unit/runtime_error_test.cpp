// Raising rules, message composition, compile errors and the mapping of automation
// failures to error numbers.
#include "engine_fixture.h"

#include "engine/runtime_error.h"
#include "core/language_services.h"

using Codes = std::vector<int>;

namespace {

// Copies by SysStringLen and then frees the string, so the caller must own it and must not use it
// afterwards. A null string comes back as empty text, so a check against empty text here can't
// tell the two apart.
std::wstring Take(BSTR text) {
    std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

using RaiseTest = EngineTest;

TEST_F(RaiseTest, FirstErrorWinsInARun) {
    // Keeps the run open after StartRun. RaiseError needs an active run to write to pendingError;
    // without one it would be dropped and the checks below would see number 0.
    module.mainCompletes = false;
    StartRun(module);
    qv::RaiseError(qv::ErrorCode::DivideByZero);
    qv::RaiseError(qv::ErrorCode::Overflow);
    // The record still holds 10061 from the first call, because RaiseError leaves a pending error
    // alone.
    EXPECT_EQ(context->pendingError.number, 10061);
    EXPECT_STREQ(context->pendingError.text, L"Divide by zero.");
    EXPECT_EQ(Take(qv::ErrorText(10061)), L"Divide by zero.");
    // Without this the next RaiseError would be ignored, just as Overflow was above.
    qv::ClearCondition(qv::kRunTimeErrorPending);
    qv::RaiseError(31000, L"own text", 7);
    EXPECT_EQ(context->pendingError.number, 31000);
    EXPECT_EQ(context->pendingError.datum, 7);
    EXPECT_EQ(Take(qv::ErrorText(31000)), L"own text");   // the pending error's text
    qv::ClearCondition(qv::kRunTimeErrorPending);
    context->Command(qv::CommandCode::HaltAll);
    EXPECT_EQ(context->pendingError.number, 0);           // the end of the last run clears it
}

// With neither a run nor a pushed evaluation there is no place to keep the error, so both the
// condition and pendingError stay untouched.
TEST_F(RaiseTest, ErrorWithoutRunOrEvaluationIsDropped) {
    qv::RaiseError(qv::ErrorCode::DivideByZero);
    EXPECT_FALSE(qv::ConditionPending());
    EXPECT_EQ(context->pendingError.number, 0);
}

// While an evaluation is pushed, errors go to errorRecord instead of pendingError, and the first
// one wins there too.
TEST_F(RaiseTest, EvaluationErrorFillsTheRecordAndSetsBit8) {
    qv::Evaluation evaluation;
    context->PushEvaluation(evaluation);
    qv::RaiseError(qv::ErrorCode::DivideByZero);
    qv::RaiseError(qv::ErrorCode::Overflow);
    EXPECT_TRUE(qv::ConditionSet(qv::kEvaluationError));
    EXPECT_FALSE(qv::ConditionSet(qv::kRunTimeErrorPending));
    EXPECT_EQ(context->errorRecord.number, 10061);
    EXPECT_STREQ(context->errorRecord.description, L"Divide by zero.");
    // No frame is set as topFrame here, so there is no line to refer to; the next test sets one.
    EXPECT_EQ(context->errorRecord.lineText, nullptr);
    // Popping takes the error condition with it. The evaluation is a local, so it has to leave the
    // context before the test returns.
    context->PopEvaluation(evaluation);
    EXPECT_FALSE(qv::ConditionSet(qv::kEvaluationError));
    EXPECT_EQ(Notified(), Codes{});
}

TEST_F(RaiseTest, EvaluationErrorInACalledProcedureGivesItsLineReference) {
    FakeFrame frame;
    frame.context = context;
    qv::Evaluation evaluation;
    context->PushEvaluation(evaluation);
    // Set after PushEvaluation, so the frame counts as a procedure that the evaluation called.
    context->topFrame = &frame;
    qv::RaiseError(qv::ErrorCode::Overflow);
    EXPECT_STREQ(context->errorRecord.lineText, L"[m|Main#3] x = 1 / 0");
    // The frame is a local as well; the context must not keep a pointer to it past this test.
    context->topFrame = nullptr;
    context->PopEvaluation(evaluation);
}

// Runs without the fixture, so no pending error can supply the text. Numbers that have no message
// of their own, such as 5 and 31000, get the application specific wording with the number filled
// in.
TEST(ErrorTextTest, MessagesByNumber) {
    struct Case {
        int number;
        const wchar_t *text;
    };
    const Case cases[] = {
        {10061, L"Divide by zero."},
        {10586, L"Expecting "},
        {31000, L"Application specific error #31000."},
        {5, L"Application specific error #5."},
    };
    for (const Case &c : cases) EXPECT_EQ(Take(qv::ErrorText(c.number)), c.text) << c.number;
}

TEST_F(RaiseTest, MessageCompositionQuotesTheExtraText) {
    qv::Evaluation evaluation;
    context->PushEvaluation(evaluation);
    // The null second argument leaves the message to be looked up by number. The text for 10586
    // already ends in a blank and the quoted extra text is added after another one, hence the two
    // blanks in the description.
    qv::SetErrorRecord(10586, nullptr, L"Then", L"m", L"If x Then", 4, 5);
    EXPECT_STREQ(context->errorRecord.description, L"Expecting  'Then'");
    EXPECT_STREQ(context->errorRecord.lineText, L"If x Then");
    EXPECT_EQ(context->errorRecord.offset, 5);
    EXPECT_EQ(context->errorRecord.macroName, nullptr);   // only while reporting
    EXPECT_TRUE(qv::ConditionSet(qv::kEvaluationError));
    context->PopEvaluation(evaluation);
    EXPECT_EQ(Notified(), Codes{});
}

TEST_F(RaiseTest, ErrorBoxTextMarksTheOffset) {
    // The same kind of call as in the test above, but with reporting on it also keeps the macro
    // name and sends a notification.
    context->reporting = true;
    qv::SetErrorRecord(10586, nullptr, L"Then", L"m.qvb", L"If x Thne", 4, 5);
    context->reporting = false;
    qv::ClearCondition(qv::kRunTimeErrorPending);
    EXPECT_EQ(Notified(), Codes{5});
    // The offset counts from 0: 5 skips "If x " and puts the marker right before "Thne". An offset
    // of -1, tried next, leaves the marker out.
    EXPECT_EQ(Take(qv::ErrorBoxText(*context)), L"m.qvb[4] If x <here>Thne\nExpecting  'Then'");
    context->errorRecord.offset = -1;
    EXPECT_EQ(Take(qv::ErrorBoxText(*context)), L"m.qvb[4] If x Thne\nExpecting  'Then'");
}

// The compile position of a module being compiled, moved by the test.
class FakePosition : public qv::CompilePosition {
public:
    int line = 1;
    // Lines start at 1, so 0 means that no line is marked yet. Only the latest marked line is
    // remembered, which is enough while the test moves forward.
    int markedLine = 0;
    bool CompilingModule() override { return true; }
    bool LineHasError() override { return markedLine == line; }
    void MarkLineError() override { markedLine = line; }
    BSTR MacroName() override { return SysAllocString(L"m"); }
    BSTR LineText() override { return SysAllocString(L"line text"); }
    int TokenLine() override { return line; }
    int TokenColumn() override { return 2; }
};

TEST_F(RaiseTest, CompileErrorsOnePerLineUpToTheLimit) {
    FakePosition position;
    context->compilePosition = &position;
    context->reporting = true;
    context->errorLimit = 2;
    // The macro name, line and column in the record come from position; its column 2 becomes the
    // offset.
    qv::CompileError(10586, L"Then");
    qv::CompileError(10537);                   // same line: not reported
    EXPECT_EQ(Notified(), Codes{5});
    EXPECT_STREQ(context->errorRecord.description, L"Expecting  'Then'");
    EXPECT_STREQ(context->errorRecord.macroName, L"m");
    EXPECT_EQ(context->errorRecord.lineNumber, 1);
    EXPECT_EQ(context->errorRecord.offset, 2);
    position.line = 2;
    qv::RaiseError(qv::ErrorCode::ExpectingFactor);   // while reporting: a compile error
    position.line = 3;
    qv::CompileError(10537);                   // beyond the limit
    EXPECT_EQ(Notified(), Codes{5});
    EXPECT_EQ(context->compileErrorCount, 2);
    EXPECT_EQ(context->errorRecord.lineNumber, 2);
    context->reporting = false;
    context->compilePosition = nullptr;
    qv::ClearCondition(qv::kRunTimeErrorPending);
}

TEST(AutomationErrorTest, StatusCodesMapToNumbers) {
    struct Case {
        HRESULT status;
        UINT argumentIndex;
        int argumentCount;
        int number;
    };
    // For a type mismatch the index counts from the last argument, so the position is count minus
    // index: 3 - 0 gives 10083 and 3 - 2 gives 10081. Position 12 falls back to 10080. Statuses
    // without a number of their own become 10090.
    const Case cases[] = {
        {S_OK, 0, 0, 0},
        {DISP_E_MEMBERNOTFOUND, 0, 0, 10091},
        {DISP_E_BADPARAMCOUNT, 0, 2, 10097},
        {DISP_E_OVERFLOW, 0, 1, 10062},
        {DISP_E_BADINDEX, 0, 1, 10098},
        {DISP_E_TYPEMISMATCH, 0, 3, 10083},    // the last of three arguments
        {DISP_E_TYPEMISMATCH, 2, 3, 10081},    // the first
        {DISP_E_TYPEMISMATCH, 0, 12, 10080},   // position 12
        {E_FAIL, 0, 0, 10090},
        {DISP_E_UNKNOWNNAME, 0, 0, 10090},
    };
    for (const Case &c : cases) {
        qv::AutomationError error =
            qv::MapAutomationError(c.status, nullptr, c.argumentIndex, c.argumentCount);
        EXPECT_EQ(error.number, c.number) << std::hex << c.status;
        EXPECT_EQ(error.message, nullptr);
    }
}

TEST(AutomationErrorTest, ExceptionRecords) {
    struct Case {
        WORD code;
        SCODE status;
        const wchar_t *description;
        int number;
        const wchar_t *message;
    };
    // A nonzero wCode is used as the number. Otherwise 0x80040201 gives its low word, 0x201 = 513,
    // while E_FAIL gives the general 10090. A missing description is replaced by a text with the
    // status in hexadecimal.
    const Case cases[] = {
        {0, static_cast<SCODE>(0x80040201), L"Server says no", 513, L"Server says no"},
        {0, E_FAIL, nullptr, 10090, L"Exception 80004005 occurred."},
        {1234, E_FAIL, L"coded", 1234, L"coded"},
    };
    for (const Case &c : cases) {
        EXCEPINFO exception = {};
        exception.wCode = c.code;
        exception.scode = c.status;
        exception.bstrDescription = c.description ? SysAllocString(c.description) : nullptr;
        qv::AutomationError error = qv::MapAutomationError(DISP_E_EXCEPTION, &exception, 0, 0);
        EXPECT_EQ(error.number, c.number);
        EXPECT_EQ(Take(error.message), c.message);
        // Take has already freed error.message, so the message has to be a separate string from
        // the description freed here.
        SysFreeString(exception.bstrDescription);
    }
}

TEST_F(RaiseTest, ServiceAndCallErrorsFillTheException) {
    EXCEPINFO exception = {};
    EXPECT_EQ(qv::ServiceError(10201, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.wCode, 10201);
    EXPECT_EQ(Take(exception.bstrDescription), L"Basic is busy and can't provide the requested service.");
    // CallError takes its number and description from errorRecord, so the test fills the record by
    // hand. The prototype follows the description on a new line and still belongs to the caller.
    context->errorRecord.number = 10019;
    context->errorRecord.description = SysAllocString(L"Wrong number of parameters.");
    BSTR prototype = SysAllocString(L"Sub Go(a As Integer)");
    EXPECT_EQ(qv::CallError(*context, prototype, &exception, true), DISP_E_EXCEPTION);
    EXPECT_EQ(exception.wCode, 10019);
    EXPECT_EQ(Take(exception.bstrDescription), L"Wrong number of parameters.\r\nSub Go(a As Integer)");
    SysFreeString(prototype);
    context->errorRecord.Clear();
}

TEST_F(RaiseTest, EvaluateErrorLeavesTheState) {
    BSTR expression = SysAllocString(L"1/0");
    BSTR text = nullptr;
    // A failed evaluation still returns S_OK with an empty text; the error shows only in
    // errorRecord.
    EXPECT_EQ(unit->get_Evaluate(expression, 0, &text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(context->errorRecord.number, 10061);
    EXPECT_EQ(context->State(), qv::RunState::Idle);
    EXPECT_FALSE(qv::ConditionPending());
    EXPECT_EQ(Notified(), Codes{});
    // Refused while an error is pending: the record is not touched.
    qv::SetCondition(qv::kEvaluationError);
    // Emptied first, because a leftover 10061 would look the same as a new division error. Number
    // 0 afterwards proves that nothing was evaluated.
    context->errorRecord.Clear();
    EXPECT_EQ(unit->get_Evaluate(expression, 0, &text), S_OK);
    EXPECT_EQ(Take(text), L"");
    EXPECT_EQ(context->errorRecord.number, 0);
    qv::ClearCondition(qv::kEvaluationError);
    SysFreeString(expression);
}

}  // namespace

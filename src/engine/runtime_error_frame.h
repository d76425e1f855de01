// What the error dispatch needs of a call frame. The frames themselves (their
// procedures, locals and places on the continuation stack) belong to the call
// machinery; it implements ErrorFrame, and the EngineContext's topFrame points at the
// innermost one. Dispatch walks Caller() links from the top frame, so a frame answers
// its caller even while it is being abandoned.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace qv {

// The handler an On Error statement installed in a frame.
enum class ErrorHandlerKind { None, GoToLabel, ResumeNext };

// The receiver of an error that ends a call made by the host through a handler or
// fire object: the host call then answers DISP_E_EXCEPTION with this code and text.
class HostCallRecord {
public:
    virtual void ReceiveError(long number, BSTR description) = 0;

protected:
    ~HostCallRecord() = default;
};

class ErrorFrame {
public:
    // The frame that called this one; null for the outermost frame of a run or call.
    virtual ErrorFrame *Caller() = 0;

    virtual ErrorHandlerKind Handler() = 0;
    // The line to resume at after the handler; -1 while no error is being handled.
    virtual int ResumePoint() = 0;
    // Only the outermost frame of a host call through a handler or fire object has one.
    virtual HostCallRecord *HostCall() = 0;

    // Texts of the statement the frame executes now: its line reference ("[module|
    // procedure#line] listing") and its bare listing, both allocated for the caller.
    virtual BSTR LineReference() = 0;
    virtual BSTR StatementListing() = 0;
    virtual BSTR ModuleName() = 0;
    virtual int LineNumber() = 0;

    // Abandons everything above this frame on the continuation stack and cuts the
    // ValueStack back to the frame's base, keeping its With slots. The frame stays.
    virtual void UnwindToThis() = 0;
    // As UnwindToThis, then pops the frame itself (the context's top frame and stack
    // depth follow).
    virtual void UnwindAndPop() = 0;

    // For GoTo: the resume point becomes the next line and execution goes on at the
    // handler's label. For Resume Next: execution goes on with the next line.
    virtual void EnterHandler() = 0;

protected:
    ~ErrorFrame() = default;
};

}  // namespace qv

// A small automation server of the tests' own, made from type descriptions: shelves
// with a name (also their default member), a child shelf (stored by reference), a
// collection of three sub-shelves
// whose elements have collections again, a two-Long method that refuses other types,
// a method that raises the code it is given, and a factory of new shelves. Every
// implementation object counts itself in Live(), so a test sees references that leak
// (the count stays up) or dangle (it drops early).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

#include "quorvel.h"

namespace counting {

const wchar_t kShelfType[] =
    L"=Shelf\n"
    L"Name$ = NewName$\n"
    L"Child* = NewChild*\n"
    L"Items*\n"
    L"Pair&(a&, b&)\n"
    L"Fail(code&) As Long\n"
    L"Spawn*\n"
    L"Value$ = NewValue$";

const wchar_t kShelvesType[] =
    L"=Shelves\n"
    L"Item*(index&)\n"
    L"Count&\n"
    L"_NewEnum+";

inline int &Live() {
    static int live = 0;
    return live;
}

// Every name put, with the count of live objects at that moment: a macro's name puts
// show what its loops hold while they run.
inline std::vector<std::pair<std::wstring, int>> &NameLog() {
    static std::vector<std::pair<std::wstring, int>> log;
    return log;
}

struct Types {
    ITypeInfo *shelf = nullptr;
    ITypeInfo *shelves = nullptr;
};

inline Types &CurrentTypes() {
    static Types types;
    return types;
}

IDispatch *NewShelf(const std::wstring &name);

constexpr int kItems = 3;

// The implementation objects: their virtual functions are the descriptions' entries in
// order, and nothing else (no virtual destructor), as the dispatch objects call them.
class Shelves {
public:
    explicit Shelves(IDispatch *const *items) {
        for (int i = 0; i < kItems; ++i) (items_[i] = items[i])->AddRef();
        ++Live();
    }
    ~Shelves() {
        for (IDispatch *item : items_) item->Release();
        --Live();
    }
    virtual IDispatch *STDMETHODCALLTYPE Item(long index) {
        if (index < 1 || index > kItems) {
            OA_RaiseErrorW(9, L"Shelves", L"No such shelf.", nullptr, 0);
            return nullptr;
        }
        items_[index - 1]->AddRef();
        return items_[index - 1];
    }
    virtual long STDMETHODCALLTYPE Count() { return kItems; }
    virtual IUnknown *STDMETHODCALLTYPE NewEnum() { return OA_CreateEnum(self, Element); }

    IDispatch *self = nullptr;   // the dispatch object over this one, not referenced

private:
    static BOOL WINAPI Element(IDispatch *object, long index, VARIANT *element) {
        auto *shelves = static_cast<Shelves *>(OA_GetDispatchData(object));
        if (!shelves || index < 0 || index >= kItems) return FALSE;
        if (element) {
            V_VT(element) = VT_DISPATCH;
            V_DISPATCH(element) = shelves->items_[index];
            V_DISPATCH(element)->AddRef();
        }
        return TRUE;
    }

    IDispatch *items_[kItems];
};

class Shelf {
public:
    explicit Shelf(const std::wstring &name) : name_(name) { ++Live(); }
    ~Shelf() {
        if (child_) child_->Release();
        for (IDispatch *item : items_)
            if (item) item->Release();
        --Live();
    }
    virtual BSTR STDMETHODCALLTYPE GetName() { return SysAllocString(name_.c_str()); }
    virtual void STDMETHODCALLTYPE PutName(BSTR name) {
        name_ = name ? name : L"";
        NameLog().emplace_back(name_, Live());
    }
    virtual IDispatch *STDMETHODCALLTYPE GetChild() {
        if (child_) child_->AddRef();
        return child_;
    }
    virtual void STDMETHODCALLTYPE PutChild(IDispatch *child) {
        if (child) child->AddRef();
        if (child_) child_->Release();
        child_ = child;
    }
    virtual IDispatch *STDMETHODCALLTYPE Items() {
        for (int i = 0; i < kItems; ++i)
            if (!items_[i]) items_[i] = NewShelf(name_ + L"." + std::to_wstring(i + 1));
        auto *shelves = new Shelves(items_);
        IDispatch *object = OA_CreateDispatch(CurrentTypes().shelves, Destroy<Shelves>, shelves, nullptr);
        shelves->self = object;
        return object;
    }
    virtual long STDMETHODCALLTYPE Pair(long a, long b) { return a * 10 + b; }
    virtual long STDMETHODCALLTYPE Fail(long code) {
        OA_RaiseErrorW(code, L"Shelf", L"The shelf gave way.", nullptr, 0);
        return 0;
    }
    virtual IDispatch *STDMETHODCALLTYPE Spawn() { return NewShelf(name_ + L"+"); }
    // The default member: the name again.
    virtual BSTR STDMETHODCALLTYPE GetValue() { return GetName(); }
    virtual void STDMETHODCALLTYPE PutValue(BSTR name) { PutName(name); }

    template <typename T>
    static void WINAPI Destroy(void *object, void *) {
        delete static_cast<T *>(object);
    }

private:
    std::wstring name_;
    IDispatch *child_ = nullptr;
    IDispatch *items_[kItems] = {};
};

inline IDispatch *NewShelf(const std::wstring &name) {
    return OA_CreateDispatch(CurrentTypes().shelf, Shelf::Destroy<Shelf>, new Shelf(name), nullptr);
}

// Makes the two types for the test's lifetime.
class Server {
public:
    Server() {
        CurrentTypes().shelf = OA_CreateTypeW(kShelfType);
        CurrentTypes().shelves = OA_CreateTypeW(kShelvesType);
    }
    ~Server() {
        if (CurrentTypes().shelf) CurrentTypes().shelf->Release();
        if (CurrentTypes().shelves) CurrentTypes().shelves->Release();
        CurrentTypes() = Types{};
    }
    bool Ready() const { return CurrentTypes().shelf && CurrentTypes().shelves; }
};

}  // namespace counting

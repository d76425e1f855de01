#include "editor/browser/member_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace qv::browser {

namespace {

bool NameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::string Trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool EndsWith(const std::string &text, const char *tail) {
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The type name after " As ", or empty.
std::string TypeAfterAs(const std::string &text) {
    size_t as = text.find("As ");
    return as == std::string::npos ? std::string() : Trimmed(text.substr(as + 3));
}

struct KindTail {
    const char *tail;
    MemberKind kind;
};

constexpr KindTail kKindTails[] = {
    {"=>", MemberKind::PropertyGet},
    {"=<", MemberKind::PropertyLet},
};

struct KindName {
    MemberKind kind;
    const char *label;
};

constexpr KindName kKindLabels[] = {
    {MemberKind::Sub, "Sub:"},
    {MemberKind::Function, "Function:"},
    {MemberKind::PropertyGet, "Property Get:"},
    {MemberKind::PropertyLet, "Property Let:"},
    {MemberKind::Property, "Property:"},
};

}  // namespace

bool ParseMemberText(const std::string &text, MemberText *member) {
    *member = MemberText();
    size_t colon = text.find(':');
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0 || colon == std::string::npos)
        return false;
    member->id = static_cast<long>(strtoul(text.substr(2, colon - 2).c_str(), nullptr, 16));
    std::string body = text.substr(colon + 1);
    member->hidden = !body.empty() && body[0] == '_';
    size_t end = 0;
    while (end < body.size() && NameChar(body[end])) ++end;
    if (end == 0) return false;
    member->name = body.substr(0, end);
    member->rest = body.substr(end);
    // Markers of static functions and constants stay in the rest.
    std::string tail = member->rest;
    while (!tail.empty() && tail[0] == '[') {
        size_t close = tail.find(']');
        if (close == std::string::npos) break;
        tail.erase(0, close + 1);
    }
    bool kindFound = false;
    for (const KindTail &k : kKindTails) {
        if (EndsWith(tail, k.tail)) {
            member->kind = k.kind;
            tail.resize(tail.size() - 2);
            kindFound = true;
            break;
        }
    }
    if (!kindFound) {
        size_t equals = tail.find('=');
        if (equals != std::string::npos) {
            member->kind = MemberKind::Property;
            tail.resize(equals);
        }
    }
    if (!tail.empty() && tail[0] == '(') {
        int depth = 0;
        size_t close = 0;
        for (size_t i = 0; i < tail.size(); ++i) {
            if (tail[i] == '(') ++depth;
            else if (tail[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == 0) return false;
        member->parameters = tail.substr(1, close - 1);
        member->typeName = TypeAfterAs(tail.substr(close + 1));
    } else if (member->kind == MemberKind::Property) {
        member->typeName = TypeAfterAs(tail);
    } else {
        member->parameters = Trimmed(tail);
    }
    if (member->kind == MemberKind::Sub && !member->typeName.empty())
        member->kind = MemberKind::Function;
    return true;
}

std::vector<std::string> SplitParameters(const std::string &parameters) {
    std::vector<std::string> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= parameters.size(); ++i) {
        char c = i < parameters.size() ? parameters[i] : ',';
        if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == ',' && depth <= 0) {
            std::string part = Trimmed(parameters.substr(start, i - start));
            if (!part.empty()) parts.push_back(part);
            start = i + 1;
        }
    }
    return parts;
}

const char *KindLabel(MemberKind kind) {
    for (const KindName &k : kKindLabels)
        if (k.kind == kind) return k.label;
    return "";
}

bool FollowsValue(MemberKind kind) {
    return kind == MemberKind::PropertyGet || kind == MemberKind::PropertyLet ||
           kind == MemberKind::Property;
}

std::string DispatchIdText(long id) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(id));
    return text;
}

bool SameName(const std::string &a, const std::string &b) {
    return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

std::string PasteText(const std::string &typeName, const std::string &member) {
    if (!typeName.empty() && typeName.back() == '.') return typeName + member;
    return member;
}

}  // namespace qv::browser

// The object browser's reading of a one-line member description ("0x<id>:" and the
// member written with "As" type names): its name, parameters, kind and type. Pure text
// work, tested without a window.
#pragma once

#include <string>
#include <vector>

namespace qv::browser {

enum class MemberKind { Sub, Function, PropertyGet, PropertyLet, Property };

struct MemberText {
    long id = 0;
    std::string name;
    std::string rest;        // the description after the name, as the list keeps it
    std::string parameters;  // the text between the parentheses (or after the blank)
    std::string typeName;    // value or result type; empty for a sub
    MemberKind kind = MemberKind::Sub;
    bool hidden = false;
};

// False when the text is not a member description.
bool ParseMemberText(const std::string &text, MemberText *member);

// The parameters split at the commas outside parentheses, each trimmed.
std::vector<std::string> SplitParameters(const std::string &parameters);

// The kind's label in the detail area ("Function:", "Property Get:", ...).
const char *KindLabel(MemberKind kind);

// Properties follow their value, functions their result; a sub has nothing to follow.
bool FollowsValue(MemberKind kind);

// "0x" and eight upper-case hexadecimal digits.
std::string DispatchIdText(long id);

// Case-insensitive equality of names.
bool SameName(const std::string &a, const std::string &b);

// The text pasted for a member of a type listed under `typeName`: a qualified
// extension's prefix ("App.") stays in front of the member's name.
std::string PasteText(const std::string &typeName, const std::string &member);

}  // namespace qv::browser

#pragma once
// Base of every automation object: members reachable by name (without regard to case), in
// the order the class defines them.
#include "platform/automation/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum class CallKind { Method, PropertyGet, PropertyLet, PropertySet };

using VariantArgs = std::vector<Variant>;

class DispatchObject : public std::enable_shared_from_this<DispatchObject> {
public:
    virtual ~DispatchObject() = default;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // Calls a member by name. For PropertyLet/PropertySet the new value is the LAST element
    // of args (after any index arguments). Arguments are by reference: a callee may write
    // back. An empty name means the default member. Method and PropertyGet are
    // interchangeable (a method may be read as a value, a property called with arguments).
    // Unknown member, or a kind the member lacks: 438.
    Variant Invoke(const std::string& member, CallKind kind, VariantArgs& args);

    // Conveniences over Invoke.
    Variant Get(const std::string& member);
    Variant Get(const std::string& member, VariantArgs args);
    void Let(const std::string& member, Variant value);
    void Let(const std::string& member, VariantArgs indexArgs, Variant value);
    void Set(const std::string& member, ObjectRef value);
    Variant Call(const std::string& member, VariantArgs args = {}); // by-value arguments
    Variant CallRef(const std::string& member, VariantArgs& args);  // arguments written back

    bool HasMember(const std::string& member) const;
    std::vector<std::string> MemberNames() const; // in definition order
    const std::string& DefaultMember() const {
        EnsureMembers();
        return m_sDefaultMember;
    }

    // The class name shown in messages (TypeName); subclasses give theirs.
    virtual std::string ClassName() const { return "Object"; }

    // The i-th argument or Empty when the caller passed fewer (optional arguments).
    static const Variant& ArgAt(const VariantArgs& args, size_t i);
    // Raises 450 when fewer than `count` arguments were passed.
    static void RequireArgs(const VariantArgs& args, size_t count);

protected:
    DispatchObject() = default;

    using MethodFn = std::function<Variant(VariantArgs& args)>;
    using GetterFn = std::function<Variant()>;
    using LetterFn = std::function<void(const Variant& value)>;
    using IndexedGetterFn = std::function<Variant(VariantArgs& index)>;
    using IndexedLetterFn = std::function<void(VariantArgs& index, const Variant& value)>;

    // Registration, in the order the members are exposed. A later definition of the same
    // name (any case) replaces the earlier one in place.
    void DefineMethod(const std::string& name, MethodFn method);
    void DefineProperty(const std::string& name, GetterFn get, LetterFn let = {},
                        LetterFn set = {});
    // A property taking index arguments, such as Value(key) or Item(i).
    void DefineIndexedProperty(const std::string& name, IndexedGetterFn get,
                               IndexedLetterFn let = {}, IndexedLetterFn set = {});
    void SetDefaultMember(const std::string& name) { m_sDefaultMember = name; }
    // For a class made in great numbers whose members are seldom called by name: its
    // constructor calls DefineMembersLater(), and DefineMembers() registers the members on
    // the first call by name.
    void DefineMembersLater() { m_membersPending = true; }
    virtual void DefineMembers() {}

private:
    struct Member {
        std::string name;
        MethodFn method;
        IndexedGetterFn get;
        IndexedLetterFn let;
        IndexedLetterFn set;
    };
    Member* FindMember(const std::string& name);
    const Member* FindMember(const std::string& name) const;
    Member& AddMember(const std::string& name);
    void EnsureMembers() const;

    std::vector<Member> m_members;
    std::unordered_map<std::string, size_t> m_index; // upper-case name -> position
    std::string m_sDefaultMember;
    mutable bool m_membersPending = false;
};

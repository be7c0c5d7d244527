/*
 * Implements name-based dispatch. Subclasses register members into a vector kept in definition
 * order, plus an upper-case name index. Invoke looks a member up, running a deferred DefineMembers
 * first if one is pending, and then picks the method, getter, letter or setter that fits the call
 * kind. Plain properties are wrapped to refuse index arguments, so every stored callback has the
 * indexed signature. Get, Let, Set, Call and CallRef only build argument lists and go through
 * Invoke.
 */
#include "platform/automation/DispatchObject.h"

#include "platform/automation/AutomationError.h"

namespace {
// ArgAt returns this by reference for a missing argument, so it has to outlive every call.
const Variant kEmpty;
}

void DispatchObject::EnsureMembers() const {
    if (m_membersPending) {
        // The flag is cleared before DefineMembers runs. A lookup made from inside DefineMembers
        // therefore does not start it again, and a DefineMembers that throws is not retried.
        m_membersPending = false;
        // The const_cast lets const lookups such as HasMember, MemberNames and DefaultMember
        // trigger the one-time registration.
        const_cast<DispatchObject*>(this)->DefineMembers();
    }
}

DispatchObject::Member* DispatchObject::FindMember(const std::string& name) {
    EnsureMembers();
    auto it = m_index.find(UpperAscii(name));
    // The pointer into m_members stays valid only until the next AddMember, since push_back may
    // reallocate.
    return it == m_index.end() ? nullptr : &m_members[it->second];
}

const DispatchObject::Member* DispatchObject::FindMember(const std::string& name) const {
    EnsureMembers();
    auto it = m_index.find(UpperAscii(name));
    return it == m_index.end() ? nullptr : &m_members[it->second];
}

DispatchObject::Member& DispatchObject::AddMember(const std::string& name) {
    const std::string key = UpperAscii(name);
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        Member& m = m_members[it->second];
        // Redefining a name resets all its callbacks, so defining only a method under a property's
        // name drops the property's getter and letters. The member keeps its position, so
        // definition order holds, and it takes the new spelling of the name.
        m = Member{};
        m.name = name;
        return m;
    }
    m_index.emplace(key, m_members.size());
    m_members.push_back(Member{});
    m_members.back().name = name;
    return m_members.back();
}

void DispatchObject::DefineMethod(const std::string& name, MethodFn method) {
    AddMember(name).method = std::move(method);
}

void DispatchObject::DefineProperty(const std::string& name, GetterFn get, LetterFn let,
                                    LetterFn set) {
    Member& m = AddMember(name);
    if (get) {
        // The plain getter is wrapped to take an index list, which must be empty: Count(1) raises
        // 450.
        m.get = [get = std::move(get)](VariantArgs& index) {
            if (!index.empty()) {
                RaiseError(ErrorNumber::WrongArguments);
            }
            return get();
        };
    }
    // The same wrapping applies to plain letters and setters. An absent one stays empty, so Invoke
    // can still test whether it exists.
    auto wrap = [](LetterFn fn) -> IndexedLetterFn {
        if (!fn) {
            return {};
        }
        return [fn = std::move(fn)](VariantArgs& index, const Variant& value) {
            if (!index.empty()) {
                RaiseError(ErrorNumber::WrongArguments);
            }
            fn(value);
        };
    };
    m.let = wrap(std::move(let));
    m.set = wrap(std::move(set));
}

void DispatchObject::DefineIndexedProperty(const std::string& name, IndexedGetterFn get,
                                           IndexedLetterFn let, IndexedLetterFn set) {
    Member& m = AddMember(name);
    m.get = std::move(get);
    m.let = std::move(let);
    m.set = std::move(set);
}

Variant DispatchObject::Invoke(const std::string& member, CallKind kind, VariantArgs& args) {
    EnsureMembers();
    // An empty name means the default member. If no default member was set either, the call ends
    // in 438.
    const std::string& name = member.empty() ? m_sDefaultMember : member;
    Member* m = name.empty() ? nullptr : FindMember(name);
    if (!m) {
        RaiseError(ErrorNumber::NoSuchMember);
    }
    switch (kind) {
    case CallKind::Method:
    case CallKind::PropertyGet:
        // A Method call prefers the method and then the getter; a PropertyGet prefers the getter
        // and then the method. Reading a method as a value, or calling a property with arguments,
        // therefore both work.
        if (kind == CallKind::Method && m->method) {
            return m->method(args);
        }
        if (m->get) {
            return m->get(args);
        }
        if (m->method) {
            return m->method(args);
        }
        break;
    case CallKind::PropertyLet:
    case CallKind::PropertySet: {
        if (args.empty()) {
            RaiseError(ErrorNumber::WrongArguments);
        }
        // The new value is taken off the end, so only the index arguments remain for the letter.
        // Example: {2, "x"} passes index {2} and value "x".
        Variant value = std::move(args.back());
        args.pop_back();
        // A let of an object, or a set on a property that only lets, falls back to the other.
        IndexedLetterFn* fn = nullptr;
        if (kind == CallKind::PropertySet) {
            fn = m->set ? &m->set : m->let ? &m->let : nullptr;
        } else {
            // A Set falls back to the letter. A Let uses the setter only when the value is an
            // object, so a let of a number on a set-only property raises 438.
            fn = m->let ? &m->let : (m->set && value.IsObject()) ? &m->set : nullptr;
        }
        if (!fn) {
            // The value is put back on every exit, including a throw, so the caller's list has the
            // same length as on entry, with any index write-backs kept.
            args.push_back(std::move(value));
            break;
        }
        try {
            (*fn)(args, value);
        } catch (...) {
            args.push_back(std::move(value));
            throw;
        }
        args.push_back(std::move(value));
        return {};
    }
    }
    // Reached when the member exists but lacks the requested kind, for example a let on a property
    // that only has a getter.
    RaiseError(ErrorNumber::NoSuchMember);
}

Variant DispatchObject::Get(const std::string& member) {
    VariantArgs none;
    return Invoke(member, CallKind::PropertyGet, none);
}

Variant DispatchObject::Get(const std::string& member, VariantArgs args) {
    return Invoke(member, CallKind::PropertyGet, args);
}

void DispatchObject::Let(const std::string& member, Variant value) {
    VariantArgs args{std::move(value)};
    Invoke(member, CallKind::PropertyLet, args);
}

void DispatchObject::Let(const std::string& member, VariantArgs indexArgs, Variant value) {
    indexArgs.push_back(std::move(value));
    Invoke(member, CallKind::PropertyLet, indexArgs);
}

void DispatchObject::Set(const std::string& member, ObjectRef value) {
    VariantArgs args{Variant(std::move(value))};
    Invoke(member, CallKind::PropertySet, args);
}

Variant DispatchObject::Call(const std::string& member, VariantArgs args) {
    return Invoke(member, CallKind::Method, args);
}

Variant DispatchObject::CallRef(const std::string& member, VariantArgs& args) {
    return Invoke(member, CallKind::Method, args);
}

bool DispatchObject::HasMember(const std::string& member) const {
    return FindMember(member) != nullptr;
}

std::vector<std::string> DispatchObject::MemberNames() const {
    EnsureMembers();
    std::vector<std::string> names;
    names.reserve(m_members.size());
    for (const Member& m : m_members) {
        names.push_back(m.name);
    }
    return names;
}

const Variant& DispatchObject::ArgAt(const VariantArgs& args, size_t i) {
    // Optional arguments read as Empty, so a callee can take ArgAt(args, 3) without checking the
    // count first.
    return i < args.size() ? args[i] : kEmpty;
}

void DispatchObject::RequireArgs(const VariantArgs& args, size_t count) {
    if (args.size() < count) {
        RaiseError(ErrorNumber::WrongArguments);
    }
}

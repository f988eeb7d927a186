#pragma once
// How a typed handler is bound to the arguments its operation declares. A family writes
//
//     r.method("RequestCosts", SessionNeed::Admitted, {{"DocName", ArgType::Text}, {"ZuvoCount", ArgType::Integer}},
//              [](TZuvoServerApplication& s, const QString& docName, int zuvoCount) { ... });
//
// and the registry turns each converted argument into the handler's parameter of the
// same position, and writes var and out parameters back into the answer after the call.
// A handler's parameter types must fit the declaration; bindHandler checks it once, when
// the operation is registered (at start-up), and raises ERegistryError when they do not:
//
//   argument type       in: by value or const reference     var / out: by reference
//   Any, UserInfo       const Variant&                      Variant&
//   Text                QString, const QString&             QString&
//   Integer             int                                 int&
//   Boolean             bool                                bool&
//   Double, Date        double (TDateTime)                  double&
//
// (A date is a TDateTime, which is a double: the check cannot tell the two apart; the
// declared type decides how the value travels.) The handler's result is a Variant as it
// is, one of the value types above (converted by the operation's result type, so that a
// date property answers a date), or nothing (a procedure, or a method answering Empty).
#include "platform/exception.h"
#include "platform/variant.h"
#include "remote/operation_spec.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

ZUVO_DECLARE_EXCEPTION(ERegistryError, Exception)

namespace binding {

// The value types a parameter may hold, and how each travels.
template <class T> struct Value {
    static constexpr bool known = false;
};
template <> struct Value<Variant> {
    static constexpr bool known = true;
    static constexpr const char* name = "Variant";
    static bool carries(ArgType t);
    static const Variant& from(ArgType, const Variant& v) { return v; }
    static Variant to(ArgType, const Variant& v) { return v; }
};
template <> struct Value<QString> {
    static constexpr bool known = true;
    static constexpr const char* name = "QString";
    static bool carries(ArgType t);
    static QString from(ArgType, const Variant& v) { return v.toString(); }
    static Variant to(ArgType, const QString& v) { return Variant(v); }
};
template <> struct Value<int> {
    static constexpr bool known = true;
    static constexpr const char* name = "int";
    static bool carries(ArgType t);
    static int from(ArgType, const Variant& v) { return v.toInt(); }
    static Variant to(ArgType, int v) { return Variant(v); }
};
template <> struct Value<bool> {
    static constexpr bool known = true;
    static constexpr const char* name = "bool";
    static bool carries(ArgType t);
    static bool from(ArgType, const Variant& v) { return v.toBool(); }
    static Variant to(ArgType, bool v) { return Variant(v); }
};
template <> struct Value<double> {
    static constexpr bool known = true;
    static constexpr const char* name = "double";
    static bool carries(ArgType t);
    static double from(ArgType t, const Variant& v);
    static Variant to(ArgType t, double v);
};

// One parameter of a handler: P as the handler declares it.
template <class P> struct Param {
    using Bare = std::remove_cvref_t<P>;
    static_assert(Value<Bare>::known, "a handler parameter is a Variant, QString, int, bool or double");
    static_assert(!std::is_rvalue_reference_v<P>, "a handler parameter is a value or an lvalue reference");
    // A non-const reference is a var or out argument; anything else an in argument.
    static constexpr bool writable = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

    static QString cppName()
    {
        const bool constRef = std::is_lvalue_reference_v<P> && !writable;
        return QString::fromLatin1(constRef ? "const " : "") + QString::fromLatin1(Value<Bare>::name) +
               QString::fromLatin1(std::is_lvalue_reference_v<P> ? "&" : "");
    }
    static bool fits(ArgType type, ArgMode mode);

    // What the handler gets for the argument `v`: a Variant itself, or a value of its own
    // (written back into `v` after the call when it is a var or out argument).
    struct Slot {
        static constexpr bool direct = std::is_same_v<Bare, Variant>;
        using Held = std::conditional_t<direct, bool, Bare>;  // unused when direct

        Slot(ArgType t, Variant& v) : type(t), arg(v)
        {
            if constexpr (!direct)
                value = Value<Bare>::from(t, v);
        }
        P get()
        {
            if constexpr (direct)
                return static_cast<P>(arg);
            else
                return static_cast<P>(value);
        }
        void writeBack()
        {
            if constexpr (writable && !direct)
                arg = Value<Bare>::to(type, value);
        }

        ArgType type;
        Variant& arg;
        Held value{};
    };
};

bool writableMode(ArgMode mode);

template <class P> bool Param<P>::fits(ArgType type, ArgMode mode)
{
    return Value<Bare>::carries(type) && writable == writableMode(mode);
}

// The signature of a handler: its result, its target and its parameters.
template <class F> struct Signature : Signature<decltype(&F::operator())> {
};
template <class C, class R, class T, class... P> struct Signature<R (C::*)(T&, P...) const> {
    using Result = R;
    using Target = T;
    using Params = std::tuple<P...>;
};
template <class R, class T, class... P> struct Signature<R (*)(T&, P...)> {
    using Result = R;
    using Target = T;
    using Params = std::tuple<P...>;
};

// Raise ERegistryError with what does not fit (the operation, the argument, the types).
[[noreturn]] void raiseCountMismatch(const OperationSpec& op, size_t handlerParams);
[[noreturn]] void raiseArgumentMismatch(const OperationSpec& op, size_t index, const QString& cppType);
[[noreturn]] void raiseResultMismatch(const OperationSpec& op, const QString& cppType);

template <class Tuple, size_t... I> void checkParams(const OperationSpec& op, std::index_sequence<I...>)
{
    auto one = [&op]<class P>(size_t i) {
        if (!Param<P>::fits(op.args[i].type, op.args[i].mode))
            raiseArgumentMismatch(op, i, Param<P>::cppName());
    };
    (one.template operator()<std::tuple_element_t<I, Tuple>>(I), ...);
    (void)one;  // a handler without parameters checks none
}

template <class R> Variant resultOf(ArgType resultType, R&& r)
{
    using Bare = std::remove_cvref_t<R>;
    static_assert(Value<Bare>::known, "a handler answers a Variant, QString, int, bool, double or nothing");
    return Value<Bare>::to(resultType, std::forward<R>(r));
}

template <class Target, class F, class... P, size_t... I>
Variant invoke(const F& f, Target& target, std::vector<Variant>& args, const std::vector<ArgType>& types,
               ArgType resultType, std::index_sequence<I...>)
{
    std::tuple<typename Param<P>::Slot...> cells{typename Param<P>::Slot(types[I], args[I])...};
    Variant result;
    if constexpr (std::is_void_v<typename Signature<F>::Result>)
        f(target, std::get<I>(cells).get()...);
    else
        result = resultOf(resultType, f(target, std::get<I>(cells).get()...));
    (std::get<I>(cells).writeBack(), ...);
    return result;
}

template <class Target, class F, class Tuple> struct Binder;
template <class Target, class F, class... P> struct Binder<Target, F, std::tuple<P...>> {
    static std::function<Variant(Target&, std::vector<Variant>&)> bind(const OperationSpec& op, F f)
    {
        if (op.args.size() != sizeof...(P))
            raiseCountMismatch(op, sizeof...(P));
        checkParams<std::tuple<P...>>(op, std::index_sequence_for<P...>{});
        using R = std::remove_cvref_t<typename Signature<F>::Result>;
        if constexpr (!std::is_void_v<R> && !std::is_same_v<R, Variant>) {
            static_assert(Value<R>::known, "a handler answers a Variant, QString, int, bool, double or nothing");
            // A declared result type (a property's) must be what the handler answers.
            if (op.resultType != ArgType::Any && !Value<R>::carries(op.resultType))
                raiseResultMismatch(op, QString::fromLatin1(Value<R>::name));
        }
        std::vector<ArgType> types;
        for (const ArgSpec& a : op.args)
            types.push_back(a.type);
        return [f = std::move(f), types = std::move(types), resultType = op.resultType](Target& target,
                                                                                        std::vector<Variant>& args) {
            return invoke<Target, F, P...>(f, target, args, types, resultType, std::index_sequence_for<P...>{});
        };
    }
};

}  // namespace binding

// The handler the registry keeps for a typed handler `f` of the operation `op`; raises
// ERegistryError when f's parameters or result do not fit what op declares.
template <class Target, class F>
std::function<Variant(Target&, std::vector<Variant>&)> bindHandler(const OperationSpec& op, F f)
{
    using S = binding::Signature<std::decay_t<F>>;
    static_assert(std::is_same_v<std::remove_cv_t<typename S::Target>, Target>,
                  "a handler takes the operation's target first, by reference");
    return binding::Binder<Target, std::decay_t<F>, typename S::Params>::bind(op, std::move(f));
}

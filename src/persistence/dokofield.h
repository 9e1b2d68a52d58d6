// One entry of a save-state section as a device describes it: the key, how the value is
// written, which values a load accepts, and the member of the device it maps to.
//
// A device lists its fields once, in file order, and doko::Section (dokosection.h) walks the
// list both to save and to load:
//
//     using F = doko::Field<SUB6>;
//     static constexpr F fields[] = {
//         F::Dec<&SUB6::CmtStatus>("CmtStatus", 0, 2),
//         F::Hex2<&SUB6::KeyCode>("KeyCode"),          // the member's whole range
//     };
//
// The member is given as a pointer to member (of T or of a base of T), optionally followed by
// further pointers into that member (`F::Hex4<&CPU6::AF, &Pair::W>`); the accessors made from
// it read and write the member with its own type.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

#include "base/types.h"

namespace doko {

// How a value is written. A load reads numbers written as decimal or with a 0x prefix alike.
enum class Form {
    Dec,    // "%d"
    Hex2,   // "0x%02X"
    Hex4,   // "0x%04X"
    Hex8,   // "0x%08X"
    Flag,   // "Yes"/"No"; a load also takes the other spellings cIni::GetBool knows
    Bytes,  // a block of bytes, "%02X" each
    Event,  // a scheduler event record (see cSche)
    Text,   // any text, stored verbatim
};

// How a field reaches its value in an object of type T: get/set for numbers and flags,
// view/edit for byte blocks.
template <class T>
struct Slot {
    long long (*get)(const T&) = nullptr;
    void (*set)(T&, long long) = nullptr;
    std::span<const BYTE> (*view)(const T&) = nullptr;
    std::span<BYTE> (*edit)(T&) = nullptr;
};

template <class T>
struct Field {
    const char* key;
    Form form;
    long long lo = 0, hi = 0;  // the values a load accepts (numbers and flags)
    Slot<T> slot;

    // The member a path of pointers to members leads to, from an object of type T.
    template <auto... Path>
    using MemberOf = std::remove_cvref_t<decltype((std::declval<T&>().*....*Path))>;

    // Accessors of a numeric or bool member. A value wider than the member is stored
    // truncated to its width (the load's range decides whether that can happen).
    template <auto... Path>
    static constexpr Slot<T> Member() {
        using M = MemberOf<Path...>;
        static_assert(std::is_integral_v<M> && sizeof(M) <= sizeof(long long) &&
                          (std::is_signed_v<M> || sizeof(M) < sizeof(long long)),
                      "a field maps to a bool or an integer member");
        Slot<T> s;
        s.get = [](const T& t) { return static_cast<long long>((t.*....*Path)); };
        s.set = [](T& t, long long v) {
            if constexpr (std::is_same_v<M, bool>)
                (t.*....*Path) = v != 0;
            else
                (t.*....*Path) = static_cast<M>(v);
        };
        return s;
    }

    // Accessors of element I of an array member.
    template <auto Array, std::size_t I>
    static constexpr Slot<T> Element() {
        Slot<T> s;
        s.get = [](const T& t) { return static_cast<long long>((t.*Array)[I]); };
        s.set = [](T& t, long long v) {
            using E = std::remove_cvref_t<decltype((t.*Array)[I])>;
            (t.*Array)[I] = static_cast<E>(v);
        };
        return s;
    }

    // The whole range of a member's type.
    template <class M>
    static constexpr long long Lowest() {
        return std::is_same_v<M, bool> ? 0 : static_cast<long long>(std::numeric_limits<M>::min());
    }
    template <class M>
    static constexpr long long Highest() {
        return std::is_same_v<M, bool> ? 1 : static_cast<long long>(std::numeric_limits<M>::max());
    }

    // Without a range a number takes the whole range of its member's type.
    template <auto... Path>
    static constexpr Field Number(const char* key, Form form, long long lo = Lowest<MemberOf<Path...>>(),
                                  long long hi = Highest<MemberOf<Path...>>()) {
        return Field{key, form, lo, hi, Member<Path...>()};
    }

    template <auto... Path>
    static constexpr Field Dec(const char* key, long long lo = Lowest<MemberOf<Path...>>(),
                               long long hi = Highest<MemberOf<Path...>>()) {
        return Number<Path...>(key, Form::Dec, lo, hi);
    }
    template <auto... Path>
    static constexpr Field Hex2(const char* key, long long lo = Lowest<MemberOf<Path...>>(),
                                long long hi = Highest<MemberOf<Path...>>()) {
        return Number<Path...>(key, Form::Hex2, lo, hi);
    }
    template <auto... Path>
    static constexpr Field Hex4(const char* key, long long lo = Lowest<MemberOf<Path...>>(),
                                long long hi = Highest<MemberOf<Path...>>()) {
        return Number<Path...>(key, Form::Hex4, lo, hi);
    }
    template <auto... Path>
    static constexpr Field Hex8(const char* key, long long lo = Lowest<MemberOf<Path...>>(),
                                long long hi = Highest<MemberOf<Path...>>()) {
        return Number<Path...>(key, Form::Hex8, lo, hi);
    }
    template <auto... Path>
    static constexpr Field Flag(const char* key) {
        return Field{key, Form::Flag, 0, 1, Member<Path...>()};
    }
    // Element I of an array member, "0x%02X".
    template <auto Array, std::size_t I>
    static constexpr Field Hex2At(const char* key, long long lo, long long hi) {
        return Field{key, Form::Hex2, lo, hi, Element<Array, I>()};
    }
    // A byte array member as one block.
    template <auto Array>
    static constexpr Field Bytes(const char* key) {
        Slot<T> s;
        s.view = [](const T& t) { return std::span<const BYTE>(t.*Array); };
        s.edit = [](T& t) { return std::span<BYTE>(t.*Array); };
        return Field{key, Form::Bytes, 0, 0, s};
    }
};

}  // namespace doko

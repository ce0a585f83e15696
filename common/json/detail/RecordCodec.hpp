/*
 * Maps C++ types to JSON and back by choosing a branch at compile time from the field's type.
 * write and read are the central dispatchers; for a described struct they hand over to writeRecord
 * and readRecord, which walk its members and call the dispatcher again for each. Encoding sends
 * tokens to a JsonWriter, while decoding carries the key path down so that an error can name its
 * place. A failed read throws DecodeError and may leave the output partly filled.
 */
#pragma once
// The templates behind JsonRecord.hpp: how each field type is written and read. Only the
// record layer and the settings loader use these.

#include "common/json/JsonStyle.hpp"
#include "common/json/JsonWriter.hpp"

#include <boost/describe.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tp::json {

// Raised inside the decoder; the public entry points turn it into a message.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
concept Record = boost::describe::has_describe_members<T>::value && std::is_class_v<T>;

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
// Only maps keyed by std::string match, since JSON keys are text; a map with another key type ends
// in the static_assert.
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

// Lists public members, inherited ones included; members described as protected or private are
// neither written nor read.
template <class T>
using MembersOf = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

// Finds `name` in `object`: exactly, then (when asked) regardless of letter case.
const boost::json::value* findKey(const boost::json::object& object, std::string_view name, KeyMatch match);
// Being noreturn lets value-returning readers end in a call to it without a return statement.
[[noreturn]] void fail(std::string_view path, std::string_view expected, const boost::json::value& got);
std::string joinPath(std::string_view path, std::string_view key);
std::string numberText(const boost::json::value& v);  // a number or flag as text
std::int64_t readSigned(const boost::json::value& v, std::string_view path, std::int64_t lo, std::int64_t hi);
std::uint64_t readUnsigned(const boost::json::value& v, std::string_view path, std::uint64_t hi);
double readDouble(const boost::json::value& v, std::string_view path);

// Numbers, flags, enums and nested records never count as empty, so a 0 is still written as 0
// under AsNull.
template <class T>
bool isEmpty(const T& v) {
  if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value || IsStringMap<T>::value) return v.empty();
  else if constexpr (IsOptional<T>::value) return !v.has_value();
  else return false;
}

// Declared ahead because writeRecord and write call each other, and for a field such as a vector
// of int, argument-dependent lookup would not search this namespace.
template <class T>
void write(JsonWriter& w, const T& v);

template <Record T>
void writeRecord(JsonWriter& w, const T& record) {
  constexpr bool emptyAsNull = jsonStyleOf<T>().empty == EmptyValues::AsNull;
  w.beginObject();
  boost::mp11::mp_for_each<MembersOf<T>>([&](auto member) {
    w.key(member.name);
    const auto& field = record.*member.pointer;
    // The style covers this record's direct fields only. An empty text inside a list is still
    // written as "", and a nested record follows its own style.
    if (emptyAsNull && isEmpty(field)) w.null();
    else write(w, field);
  });
  w.endObject();
}

template <class T>
void write(JsonWriter& w, const T& v) {
  // The order of the branches matters: bool is an integral type too, and would be written as 0 or
  // 1 if the integer branches came first.
  if constexpr (std::is_same_v<T, bool>) w.boolean(v);
  else if constexpr (std::is_enum_v<T>) w.integer(static_cast<std::int64_t>(v));
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) w.integer(v);
  else if constexpr (std::is_integral_v<T>) w.unsignedInteger(v);
  else if constexpr (std::is_floating_point_v<T>) w.number(static_cast<double>(v));
  else if constexpr (std::is_same_v<T, std::string>) w.string(v);
  else if constexpr (std::is_same_v<T, boost::json::value>) w.value(v);
  else if constexpr (IsOptional<T>::value) {
    if (v) write(w, *v);
    else w.null();
  } else if constexpr (IsVector<T>::value) {
    w.beginArray();
    for (const auto& item : v) write(w, item);
    w.endArray();
  } else if constexpr (IsStringMap<T>::value) {
    w.beginObject();
    for (const auto& [k, item] : v) {
      w.key(k);
      write(w, item);
    }
    w.endObject();
  } else if constexpr (Record<T>) {
    writeRecord(w, v);
  } else {
    // The condition depends on T, so it fires only when this branch is instantiated for an
    // unsupported type.
    static_assert(sizeof(T) == 0, "type has no JSON form; describe it with BOOST_DESCRIBE_STRUCT");
  }
}

template <class T>
void read(const boost::json::value& v, T& out, std::string_view path);

// Walks the struct's fields, not the object's keys, which is why unknown keys go unnoticed. The
// matching rule comes from this record's own style, so nested records may match keys differently.
template <Record T>
void readRecord(const boost::json::value& v, T& out, std::string_view path) {
  constexpr KeyMatch keys = jsonStyleOf<T>().keys;
  if (!v.is_object()) fail(path, "an object", v);
  const auto& object = v.get_object();
  boost::mp11::mp_for_each<MembersOf<T>>([&](auto member) {
    const boost::json::value* found = findKey(object, member.name, keys);
    // Leaving the field untouched keeps the default from its initializer; for an optional without
    // one, that means empty.
    if (found == nullptr || found->is_null()) return;
    // The joined path is a temporary string that lives until this call returns, long enough for
    // the views taken of it further down.
    read(*found, out.*member.pointer, joinPath(path, member.name));
  });
}

template <class T>
void read(const boost::json::value& v, T& out, std::string_view path) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_bool()) fail(path, "true or false", v);
    out = v.get_bool();
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    U raw{};
    // Goes through the underlying integer type, so the range checked is that type's, not the list
    // of enumerators.
    read(v, raw, path);
    out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out = static_cast<T>(readSigned(v, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(readUnsigned(v, path, std::numeric_limits<T>::max()));
  } else if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<T>(readDouble(v, path));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.is_string()) out.assign(v.get_string().data(), v.get_string().size());
    else if (v.is_number() || v.is_bool()) out = numberText(v);
    else fail(path, "a text", v);
  } else if constexpr (std::is_same_v<T, boost::json::value>) {
    out = v;
  } else if constexpr (IsOptional<T>::value) {
    // Read into a separate value first, so the optional is assigned only once the read has
    // succeeded. The inner type must be default-constructible.
    typename T::value_type inner{};
    read(v, inner, path);
    out = std::move(inner);
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) fail(path, "a list", v);
    const auto& array = v.get_array();
    // The list replaces whatever default the field had instead of adding to it, so an empty list
    // in the text clears the default.
    out.clear();
    out.reserve(array.size());
    std::size_t index = 0;
    for (const auto& item : array) {
      typename T::value_type element{};
      // A null item keeps its place as a default element, so later positions do not shift:
      // [1,null,3] read as integers gives 1, 0, 3. The index in the path counts from 0.
      if (!item.is_null()) read(item, element, joinPath(path, std::to_string(index)));
      out.push_back(std::move(element));
      ++index;
    }
  } else if constexpr (IsStringMap<T>::value) {
    if (!v.is_object()) fail(path, "an object", v);
    out.clear();
    for (const auto& [k, item] : v.get_object()) {
      typename T::mapped_type element{};
      // A null entry still creates its key, with a default value, unlike a null record field,
      // which is skipped.
      if (!item.is_null()) read(item, element, joinPath(path, k));
      out.emplace(std::string(k), std::move(element));
    }
  } else if constexpr (Record<T>) {
    readRecord(v, out, path);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form; describe it with BOOST_DESCRIBE_STRUCT");
  }
}

// Parses text into a value; throws DecodeError with the parser's message.
boost::json::value parseText(std::string_view text);

}  // namespace detail

}  // namespace tp::json

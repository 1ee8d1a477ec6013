#pragma once
// JSON reading and writing of records by member name.
//
// A record lists its members once, in wire order, in a member template
//     template <class V> void Fields(V& v) { v("success", success); v("message", message); }
// and both directions follow from it. Reading: unknown members are ignored, absent members (and
// JSON null for a plain field) leave the field at its default, a std::optional field takes JSON
// null as "no value". Scalars are read in their obvious other form too, with one log line per
// member: a number or true/false where a text is expected (as its text), a text holding a number
// where a number is expected, a text "true"/"false" where a boolean is; any other mismatch fails
// the whole decoding. Writing: every field in order, an empty optional as null.
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class JsonDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace json_detail {

struct FieldProbe {
    template <class F>
    void operator()(const char*, F&) {}
};

template <class T>
concept Record = requires(T& t, FieldProbe& p) {
    t.Fields(p);
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void Read(const nlohmann::json& v, T& out, const std::string& path);

class Reader {
  public:
    Reader(const nlohmann::json& object, std::string prefix) : object_(object), prefix_(std::move(prefix)) {}

    template <class F>
    void operator()(const char* name, F& field) {
        auto it = object_.find(name);
        if (it == object_.end()) return;
        if (it->is_null()) {
            if constexpr (IsOptional<F>::value) field.reset();
            return;
        }
        Read(*it, field, prefix_ + name);
    }

  private:
    const nlohmann::json& object_;
    std::string prefix_;
};

[[noreturn]] inline void Fail(const std::string& path, const char* expected) {
    throw JsonDecodeError("member '" + path + "' is not " + expected);
}

inline void NoteLenient(const std::string& path, const char* found, const char* expected) {
    engine::Log::Info("reply member '{}' is {}; read as {}", path, found, expected);
}

// A text that is wholly a JSON number ("12", "-3.5", "1e3"), as that number; else null.
inline nlohmann::json NumberInText(const std::string& text) {
    if (text.empty() || text.size() > 64) return nullptr;
    const char c = text.front();
    if (!(c == '-' || (c >= '0' && c <= '9'))) return nullptr;
    auto n = nlohmann::json::parse(text, nullptr, false);
    return n.is_number() ? n : nlohmann::json(nullptr);
}

// A number as the text a person would write: integers without a point, others in the shortest
// form that reads back the same.
inline std::string NumberAsText(const nlohmann::json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
    const double d = v.get<double>();
    if (std::trunc(d) == d && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : v.dump();
}

template <class I>
I ReadInteger(const nlohmann::json& v, const std::string& path) {
    static_assert(std::is_signed_v<I>, "integer fields are signed");
    if (v.is_string()) {
        const auto n = NumberInText(v.get_ref<const std::string&>());
        if (n.is_null()) Fail(path, "an integer");
        NoteLenient(path, "a text", "an integer");
        return ReadInteger<I>(n, path);
    }
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) Fail(path, "an integer in range");
        return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
        const auto s = v.get<std::int64_t>();
        if (s < std::numeric_limits<I>::min() || s > std::numeric_limits<I>::max())
            Fail(path, "an integer in range");
        return static_cast<I>(s);
    }
    if (v.is_number_float()) {
        // 5.0 is an integer written the long way; 5.5 is not.
        const double d = v.get<double>();
        // The signed range is [-2^(n-1), 2^(n-1)); both bounds are exact as doubles.
        const double lowest = static_cast<double>(std::numeric_limits<I>::min());
        if (std::trunc(d) != d || d < lowest || d >= -lowest) Fail(path, "an integer");
        return static_cast<I>(d);
    }
    Fail(path, "an integer");
}

template <class T>
void Read(const nlohmann::json& v, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (v.is_number()) {
            NoteLenient(path, "a number", "a text");
            out = NumberAsText(v);
        } else if (v.is_boolean()) {
            NoteLenient(path, "a boolean", "a text");
            out = v.get<bool>() ? "true" : "false";
        } else {
            if (!v.is_string()) Fail(path, "a text");
            out = v.get_ref<const std::string&>();
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.is_string() && (v == "true" || v == "false")) {
            NoteLenient(path, "a text", "a boolean");
            out = v == "true";
            return;
        }
        if (!v.is_boolean()) Fail(path, "a boolean");
        out = v.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        out = ReadInteger<T>(v, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        nlohmann::json number = v;
        if (v.is_string()) {
            number = NumberInText(v.get_ref<const std::string&>());
            if (number.is_null()) Fail(path, "a number");
            NoteLenient(path, "a text", "a number");
        }
        if (!number.is_number()) Fail(path, "a number");
        const double d = number.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
            Fail(path, "a number in range");
        out = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        out = v;
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        typename T::value_type inner{};
        Read(v, inner, path);
        out = std::move(inner);
    } else if constexpr (Record<T>) {
        if (!v.is_object()) Fail(path, "an object");
        Reader reader(v, path + ".");
        out.Fields(reader);
    } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
        if (!v.is_object()) Fail(path, "an object");
        out.clear();
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::string value;
            if (!it->is_null()) Read(*it, value, path + "." + it.key());
            out.emplace(it.key(), std::move(value));
        }
    } else {
        static_assert(std::is_same_v<T, std::vector<typename T::value_type>>, "unsupported field type");
        if (!v.is_array()) Fail(path, "a list");
        out.clear();
        out.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            typename T::value_type item{};
            if (!v[i].is_null()) Read(v[i], item, path + "[" + std::to_string(i) + "]");
            out.push_back(std::move(item));
        }
    }
}

// Copying and destroying parsed JSON recurses per nesting level; replies nested deeper than any
// record are refused before parsing so that hostile input cannot exhaust the stack.
inline constexpr int kMaxNesting = 128;

inline bool NestedTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

template <class T>
nlohmann::ordered_json Write(const T& value);

class Writer {
  public:
    template <class F>
    void operator()(const char* name, const F& field) {
        object[name] = Write(field);
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
};

template <class T>
nlohmann::ordered_json Write(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return value ? Write(*value) : nlohmann::ordered_json(nullptr);
    } else if constexpr (Record<T>) {
        Writer w;
        const_cast<T&>(value).Fields(w);  // Fields only reads through a Writer
        return std::move(w.object);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return nlohmann::ordered_json::parse(value.dump());
    } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (const auto& [k, v] : value) o[k] = v;
        return o;
    } else if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T>) {
        return nlohmann::ordered_json(value);
    } else {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& item : value) a.push_back(Write(item));
        return a;
    }
}

}  // namespace json_detail

// The text as JSON: non-ASCII characters escaped (\u00e9), so the text is pure ASCII; invalid
// UTF-8 becomes U+FFFD instead of failing.
inline std::string DumpAscii(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

// The most elements a list in a reply keeps (the first ones): a leaderboard of 55,000 rows is
// read as its first rows, and the rest is dropped while the text is parsed, so a reply's memory
// stays a small multiple of what is kept.
inline constexpr size_t kMaxListItems = 1000;

namespace json_detail {
// Parses `text`, dropping the elements of every array past kMaxListItems as they are read;
// `cut` tells whether any were.
inline nlohmann::json ParseCapped(std::string_view text, bool* cut) {
    std::vector<std::pair<bool, size_t>> open;  // per open container: is an array, elements kept
    using Event = nlohmann::json::parse_event_t;
    auto keep = [&]() {
        if (open.empty() || !open.back().first) return true;
        if (++open.back().second <= kMaxListItems) return true;
        *cut = true;
        return false;
    };
    nlohmann::json::parser_callback_t cb = [&](int, Event ev, nlohmann::json&) -> bool {
        switch (ev) {
            case Event::object_start: open.emplace_back(false, 0); return true;
            case Event::array_start: open.emplace_back(true, 0); return true;
            case Event::object_end:
            case Event::array_end:
                if (!open.empty()) open.pop_back();
                return keep();
            case Event::value: return keep();
            case Event::key: return true;
        }
        return true;
    };
    return nlohmann::json::parse(text, cb, false);
}
}  // namespace json_detail

class QuorvixJsonHelper {
  public:
    // nullopt for a text that decodes to nothing (empty or "null") and for a decoding failure
    // (not JSON, truncated, not an object, a member of the wrong type); error then says which.
    template <class T>
    static std::optional<T> FromJson(std::string_view text, std::string* error = nullptr) {
        auto failed = [&](std::string why) -> std::optional<T> {
            if (error) *error = std::move(why);
            return std::nullopt;
        };
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return failed("empty reply");
        if (json_detail::NestedTooDeeply(text)) return failed("nested too deeply");
        bool cut = false;
        nlohmann::json j = json_detail::ParseCapped(text, &cut);
        if (j.is_discarded()) return failed("not valid JSON");
        if (cut) engine::Log::Info("Reply: a list longer than {} elements was cut to its first {}", kMaxListItems,
                                   kMaxListItems);
        if (j.is_null()) return failed("null reply");
        if (!j.is_object()) return failed("not a JSON object");
        try {
            T out{};
            json_detail::Reader reader(j, "");
            out.Fields(reader);
            return out;
        } catch (const JsonDecodeError& e) {
            return failed(e.what());
        }
    }

    template <class T>
    static nlohmann::ordered_json ToJsonValue(const T& value) {
        return json_detail::Write(value);
    }

    // Every field as a member named like it, in order, no indentation.
    template <class T>
    static std::string ToJson(const T& value) {
        return DumpAscii(json_detail::Write(value));
    }
};

}  // namespace platform

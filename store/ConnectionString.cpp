/*
 * Finds the KEY=VALUE pairs of a connection string and builds from them text to display, a string
 * with a password added, or the password and the rest apart. attributes() does the parsing for
 * where, hasAttribute, masked and splitPassword, so these agree on where a value ends. It hands
 * back offsets into the caller's text, which lets masked and splitPassword copy the stretches
 * around a password unchanged. Nothing is kept between calls.
 */
#include "store/ConnectionString.h"

#include <vector>

namespace {

// ASCII letters alone are changed ('P', 80, becomes 'p', 112), so the result does not depend on
// the process locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// One KEY=VALUE pair as it stands in the string: where its value starts and ends.
struct Attribute {
    // A view into the parsed text, valid only while that text lives.
    std::string_view key;
    // Offsets into the whole text, the end one past the last character; braces and blanks around
    // the value are inside the range.
    size_t valueBegin;
    size_t valueEnd;
};

// The pairs in order, read as the driver manager reads them: a value that starts with '{' runs to the
// '}' that is not doubled, any other to the next ';'.
std::vector<Attribute> attributes(std::string_view text) {
    std::vector<Attribute> found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const size_t semicolon = text.find(';', at);
        // A stretch with no '=' before its ';' is skipped: in "x;A=1" the ';' at 1 comes before
        // the '=' at 3, so the scan goes on at 2. With no ';' left, npos is the largest size_t and
        // never compares below equals.
        if (equals == std::string_view::npos || semicolon < equals) {
            at = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
            continue;
        }
        Attribute attribute{trimmed(text.substr(at, equals - at)), equals + 1, 0};
        size_t end = attribute.valueBegin;
        // In "A={x;y};B=2" the brace at 2 carries the scan over the ';' at 4 to the '}' at 6, so
        // the value ends at 7 and B is the next key.
        if (end < text.size() && text[end] == '{') {
            ++end;
            while (end < text.size()) {
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            // Whatever stands between the closing brace and the ';' still counts as value, so
            // masked hides it too. A brace that is never closed takes the value to the end of the
            // text.
            const size_t next = text.find(';', end);
            end = next == std::string_view::npos ? text.size() : next;
        } else {
            end = text.find(';', end);
            if (end == std::string_view::npos) end = text.size();
        }
        attribute.valueEnd = end;
        found.push_back(attribute);
        // After the last value this is one past the size, which ends the loop.
        at = end + 1;
    }
    return found;
}

bool isPassword(std::string_view key) { return sameKey(key, "PWD") || sameKey(key, "PASSWORD"); }

}  // namespace

namespace ConnectionString {

std::string where(std::string_view connection) {
    std::string server, port, database;
    for (const Attribute& attribute : attributes(connection)) {
        std::string_view value =
            trimmed(connection.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin));
        // The size test comes first because front() and back() must not be called on an empty
        // value.
        if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
        if (sameKey(attribute.key, "SERVER") || sameKey(attribute.key, "SERVERNAME")) server = value;
        if (sameKey(attribute.key, "PORT")) port = value;
        if (sameKey(attribute.key, "DATABASE")) database = value;
    }
    // A port alone does not name a store, so it falls back to the masked string as well.
    if (server.empty() && database.empty()) return masked(connection);
    return server + (port.empty() ? "" : ":" + port) + (database.empty() ? "" : "/" + database);
}

bool hasAttribute(std::string_view connection, std::string_view key) {
    for (const Attribute& attribute : attributes(connection))
        if (sameKey(attribute.key, key)) return true;
    return false;
}

std::string braced(std::string_view value) {
    std::string text = "{";
    for (const char c : value) {
        // Only '}' is doubled, since it alone can end the value; attributes() gives a '{' or ';'
        // inside no meaning.
        text += c;
        if (c == '}') text += '}';
    }
    return text + "}";
}

std::string withPassword(std::string_view connection, std::string_view password) {
    std::string text(connection);
    // Without the separator the new pair would run into the last value: "Server=a" and "p}q" give
    // "Server=a;Pwd={p}}q}".
    if (!text.empty() && text.back() != ';') text += ';';
    return text + "Pwd=" + braced(password);
}

std::string masked(std::string_view connection) {
    std::string text;
    size_t copied = 0;
    for (const Attribute& attribute : attributes(connection)) {
        if (!isPassword(attribute.key)) continue;
        // The copy includes the key and its '=', so "Pwd={x;y};Port=1" becomes "Pwd=***;Port=1".
        text.append(connection.substr(copied, attribute.valueBegin - copied));
        text += "***";
        copied = attribute.valueEnd;
    }
    text.append(connection.substr(copied));
    return text;
}

PasswordSplit splitPassword(std::string_view connection) {
    PasswordSplit split;
    size_t kept = 0;  // where the rest's next piece starts
    for (const Attribute& attribute : attributes(connection)) {
        if (!isPassword(attribute.key)) continue;
        // With several password attributes the last one stands in password; this count lets the
        // caller notice.
        ++split.passwords;
        std::string_view value = connection.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
        if (!value.empty() && value.front() == '{') {
            // The closing brace is the last one the pair holds; blanks may follow it before the ';'.
            value.remove_prefix(1);
            const size_t close = value.rfind('}');
            value = value.substr(0, close == std::string_view::npos ? value.size() : close);
            // Drops what an earlier password attribute left, as the loop below appends.
            split.password.clear();
            for (size_t k = 0; k < value.size(); ++k) {
                split.password += value[k];
                if (value[k] == '}' && k + 1 < value.size() && value[k + 1] == '}') ++k;
            }
        } else {
            split.password = std::string(value);
        }
        // The pair goes with the ';' that ends it (or, for the last pair, the one before it).
        const size_t separator = connection.rfind(';', attribute.valueBegin);
        const size_t pairBegin = separator == std::string_view::npos ? 0 : separator + 1;
        split.rest.append(connection.substr(kept, pairBegin - kept));
        // Held to the size for a last pair without a ';', because substr throws when it starts
        // beyond the end.
        kept = attribute.valueEnd < connection.size() ? attribute.valueEnd + 1 : connection.size();
    }
    split.rest.append(connection.substr(kept));
    while (!split.rest.empty() && split.rest.back() == ';') split.rest.pop_back();
    return split;
}

std::string withoutSecret(std::string text, std::string_view password) {
    // An empty pattern is found at every position, so the loop below would never end.
    if (password.empty()) return text;
    // The search resumes after the three stars, so a password made of '*' is not found again in
    // its own replacement.
    for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
        text.replace(at, password.size(), "***");
    return text;
}

}  // namespace ConnectionString

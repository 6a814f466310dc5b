// Options of the form --NAME or --NAME=VALUE, described by a table and taken
// out of a program's arguments before the program reads the rest its own way.
// One more option is one more row of the table.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

// One option of a tool; `Target` is what the tool's options fill in.
template <class Target>
struct LongOption {
    std::string_view name;        // without the leading "--"
    std::string_view value_name;  // empty for a switch; else the option needs =VALUE, shown as --name=VALUE
    std::string_view help;        // one line for --help
    void (*apply)(Target& target, const std::string& value);
};

// Takes every argument that starts with "--" out of `args`, applies it to
// `target` and returns the other arguments in their order. A lone "--" ends
// the options: the arguments after it are kept as they are. Returns false
// with the reason in `error` for an unknown option, a switch given a value
// or an option without its value.
template <class Target>
bool take_long_options(std::span<const LongOption<Target>> table, const std::vector<std::string>& args,
                       Target& target, std::vector<std::string>& rest, std::string& error) {
    rest.clear();
    bool options_ended = false;
    for (const std::string& arg : args) {
        if (options_ended || arg.rfind("--", 0) != 0) {
            rest.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::string_view body = std::string_view(arg).substr(2);
        std::size_t equals = body.find('=');
        std::string_view name = body.substr(0, equals);
        const LongOption<Target>* option = nullptr;
        for (const LongOption<Target>& row : table) {
            if (row.name == name) option = &row;
        }
        if (option == nullptr) {
            error = "unknown option --" + std::string(name);
            return false;
        }
        if (option->value_name.empty() && equals != std::string_view::npos) {
            error = "option --" + std::string(name) + " takes no value";
            return false;
        }
        if (!option->value_name.empty() && (equals == std::string_view::npos || equals + 1 == body.size())) {
            error = "option --" + std::string(name) + " needs a value: --" + std::string(name) + "=" +
                    std::string(option->value_name);
            return false;
        }
        option->apply(target, equals == std::string_view::npos ? std::string() : std::string(body.substr(equals + 1)));
    }
    return true;
}

// The table as lines of a usage text: "  --name=VALUE   help", aligned.
template <class Target>
std::string describe_long_options(std::span<const LongOption<Target>> table) {
    std::size_t width = 0;
    auto shown = [](const LongOption<Target>& row) {
        std::string text = "--" + std::string(row.name);
        if (!row.value_name.empty()) text += "=" + std::string(row.value_name);
        return text;
    };
    for (const LongOption<Target>& row : table) width = std::max(width, shown(row).size());
    std::string out;
    for (const LongOption<Target>& row : table) {
        std::string text = shown(row);
        out += "  " + text + std::string(width + 2 - text.size(), ' ') + std::string(row.help) + "\n";
    }
    return out;
}

}  // namespace tms7

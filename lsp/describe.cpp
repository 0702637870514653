// Descriptions of names for hover, completion and signature help.
#include "lsp/describe.h"

#include "symbols/symbols.h"

namespace qbx::lsp {

namespace {

namespace type = symbols::type;

// The empty text stands for no result or a type that is not one of the four. Callers test for it
// to leave the word out.
std::string result_name(uint32_t result) {
    switch (result) {
    case type::boolean: return "boolean";
    case type::integer: return "integer";
    case type::character: return "character";
    case type::string: return "string";
    default: return "";
    }
}

bool by_reference(uint32_t t) { return (t & (type::reference | type::writable_reference)) != 0; }

// What passing an argument in a mode means for its writer.
const char* mode_text(int32_t mode) {
    // The mask removes the other flags that share the mode value, such as the one for arguments
    // that may be empty. An empty answer means there is nothing to add.
    switch (mode & bytecode::pass::capacity_mask) {
    case bytecode::pass::string_reference:
    case bytecode::pass::address_and_capacity: return "by reference, with its capacity";
    case bytecode::pass::first_character: return "by the address of its first character";
    default: return "";
    }
}

std::string quoted_code(std::string_view code) { return "```quib\n" + std::string(code) + "\n```\n"; }

}  // namespace

// Exact values are tried before the class bits, so a type that also carries a class bit keeps its
// more precise name.
std::string type_name(uint32_t t) {
    switch (t) {
    case type::boolean: return "boolean";
    case type::integer: return "integer";
    case type::character: return "character";
    case type::string:
    case type::string_value_param: return "string";
    case type::proc_name: return "proc";
    case type::register_record: return "register";
    case type::integer_array: return "integer array";
    case type::var_integer: return "var integer";
    case type::var_string: return "var string";
    case type::writable_reference: return "var";
    case 0x3000:
    case 0x3400: return "keydef";
    case 0x4000:
    case 0x4400: return "cmdmap";
    case 0x5000: return "menu";
    case 0x5C12: return "menu or var integer";
    case 0x6000:
    case 0x6400: return "datadef";
    case 0x7000:
    case 0x7400: return "helpdef";
    default: break;
    }
    // The string class is tested first, so a type with both class bits is called a string.
    if ((t & type::string_class) != 0) return by_reference(t) ? "var string" : "string";
    if ((t & type::integer_class) != 0) return by_reference(t) ? "var integer" : "integer";
    return "value";
}

// The signature is the count, one unused value, then a type and a mode for each argument: argument
// 1, counted from 0, has them at indexes 4 and 5. A null signature gives no labels.
std::vector<std::string> parameter_labels(const int32_t* signature, int32_t optional) {
    std::vector<std::string> labels;
    if (signature == nullptr) return labels;
    const int32_t n = signature[0];
    for (int32_t i = 0; i < n; ++i) {
        const auto t = static_cast<uint32_t>(signature[2 + 2 * i]);
        const int32_t mode = signature[3 + 2 * i];
        std::string label = type_name(t);
        // Omittable arguments are the last ones: with n = 3 and optional = 1, only i = 2 passes
        // the first test. A mode that allows an empty argument puts brackets on it wherever it
        // stands.
        if (i >= n - optional || (mode & bytecode::pass::may_be_empty) != 0) label = "[" + label + "]";
        labels.push_back(label);
    }
    return labels;
}

// For a variant row the form with arguments is the row right after it. The index comes from the
// row's address, so `row` must be an element of the builtin table itself, not a copy. The last row
// has no successor and is returned as it is.
const symbols::Builtin& called_row(const symbols::Builtin& row) {
    const auto index = &row - symbols::builtins;
    if ((row.call_class & symbols::call_class::class_mask) == symbols::call_class::variant &&
        index + 1 < symbols::builtin_count)
        return symbols::builtins[index + 1];
    return row;
}

// The class of the row decides the form, and the first that fits ends the line: a configuration
// variable, a repeat count, a free list of items, and only then the arguments of the signature.
std::string builtin_signature(const symbols::Builtin& row) {
    std::string line = result_name(row.result_type);
    if (!line.empty()) line += ' ';
    line += row.name;
    if (!line.empty() && line.back() == '+') line.pop_back();  // a variant row is written without its mark
    const uint8_t cls = row.call_class & symbols::call_class::class_mask;
    // A range test: it relies on the classes from query to toggle_int having consecutive values.
    if (cls >= symbols::call_class::query && cls <= symbols::call_class::toggle_int) {
        line += "(configuration variable)";
        return line;
    }
    // Tested on the whole byte, because `cls` has kept only the bits of the class mask.
    if ((row.call_class & symbols::call_class::repeatable) != 0) {
        line += "[(repeat count)]";
        return line;
    }
    if (cls == symbols::call_class::format_list) {
        line += "(items...)";
        return line;
    }
    line += '(';
    // A row without a signature gives no labels and ends as "()".
    const std::vector<std::string> labels = parameter_labels(row.signature, row.omittable);
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) line += ", ";
        line += labels[i];
    }
    line += ')';
    return line;
}

// A variant row shows both of its forms. The arguments are then read from the row that takes them,
// while the result, the notes and the command number come from the row that was asked for.
std::string describe_builtin(const symbols::Builtin& row) {
    std::string code = builtin_signature(row);
    const symbols::Builtin& with_arguments = called_row(row);
    if (&with_arguments != &row) code += "\n" + builtin_signature(with_arguments);
    std::string text = quoted_code(code);
    text += "Builtin command of the editor.";
    if (row.result_type == type::string)
        text += " Result: string of capacity " + std::to_string(row.result_capacity) + ".";
    else if (row.result_type != 0)
        text += " Result: " + result_name(row.result_type) + ".";
    text += "\n";
    const int32_t* s = with_arguments.signature;
    if (s != nullptr && s[0] > 0) {
        text += "\nArguments:\n";
        for (int32_t i = 0; i < s[0]; ++i) {
            const auto t = static_cast<uint32_t>(s[2 + 2 * i]);
            const int32_t mode = s[3 + 2 * i];
            text += "- " + std::to_string(i + 1) + ": " + type_name(t);
            if (by_reference(t)) text += ", by reference";
            // The mode adds words only when it has some and when the type has not already said "by
            // reference" just above.
            if (const char* m = mode_text(mode); *m != 0 && !by_reference(t)) text += std::string(", ") + m;
            // The low byte of the mode is the capacity of the copy: a low byte of 0x50 is printed
            // as 80. Arguments that may be empty get their own remark instead.
            if ((mode & bytecode::pass::fresh_copy) != 0 && (mode & bytecode::pass::may_be_empty) == 0)
                text += ", a fresh copy of capacity " + std::to_string(mode & 0xFF);
            if ((mode & bytecode::pass::may_be_empty) != 0) text += ", may be left empty";
            // The same count from the end as in parameter_labels, so the list and the signature
            // line agree on what is optional.
            if (i >= s[0] - with_arguments.omittable) text += ", optional";
            text += "\n";
        }
    }
    if (row.hidden != 0) text += "\nSystem mode only (.si sources).\n";
    // Three cases: a null pointer means nothing is noted, a text gives the reason, and an empty
    // text still marks the command as not supported.
    if (row.not_supported != nullptr && row.not_supported[0] != 0)
        text += std::string("\nNot supported: ") + row.not_supported + "\n";
    else if (row.not_supported != nullptr)
        text += "\nNot supported.\n";
    // A negative number means there is no command to show; 0 is a number like the others.
    if (row.command >= 0) {
        text += "\nCommand number " + std::to_string(row.command) +
                (row.confirmed ? " (confirmed: the editor's own)." : " (assumed).");
        text += "\n";
    }
    return text;
}

namespace {

// Each row has the word, the form shown as code, one label for each argument and a sentence of
// description. Brackets in a label mark an argument that can be left out.
constexpr KeywordFunction keyword_functions[] = {
    {"abs", "integer abs(integer)", {"integer"}, "The absolute value."},
    {"asc", "integer asc(string)", {"string"}, "The code of the first character."},
    {"chr", "character chr(integer)", {"integer"}, "The character of a code from 0 to 255."},
    {"iif", "iif(condition, value, value)", {"condition", "value", "value"},
     "The first value when the condition holds, else the second."},
    {"length", "integer length(string)", {"string"}, "The number of characters."},
    {"max", "integer max(integer, integer)", {"integer", "integer"}, "The larger of two numbers."},
    {"min", "integer min(integer, integer)", {"integer", "integer"}, "The smaller of two numbers."},
    {"sizeof", "integer sizeof(name)", {"name"}, "The size of a declared variable, menu or definition."},
    {"str", "string str(integer [, integer])", {"integer", "[integer]"}, "The number as text, in the base given."},
};

}  // namespace

const KeywordFunction* keyword_function(std::string_view word) {
    // compare_names needs a terminated string, which a view does not promise, so the word is
    // copied first. The returned pointer leads into the constant table and stays valid.
    const std::string w(word);
    for (const KeywordFunction& k : keyword_functions)
        if (symbols::compare_names(k.name, w.c_str()) == 0) return &k;
    return nullptr;
}

std::string describe_keyword_function(const KeywordFunction& k) {
    return quoted_code(k.signature) + "Built into the language. " + k.text + "\n";
}

std::string describe_config_var(const symbols::ConfigVar& row) {
    std::string text = quoted_code(result_name(row.type) + " " + row.name);
    text += "Configuration variable.";
    const uint8_t a = row.access;
    std::string access;
    // The bits forbid, so a clear bit is a permission: with neither set the text reads "queried
    // and set", with only no_query set it reads "set".
    if ((a & symbols::access::no_query) == 0) access += "queried";
    if ((a & symbols::access::no_set) == 0) access += access.empty() ? "set" : " and set";
    text += access.empty() ? " Neither queried nor set by macros." : " Can be " + access + " by macros.";
    if ((a & symbols::access::run_time_only) != 0) text += " At run time only (not in a config block).";
    if ((a & (symbols::access::set_by_command | symbols::access::query_by_command)) != 0)
        text += " Kept by the editor through a command.";
    if (row.hidden != 0) text += " System mode only.";
    // Printed only when there is a reason to give; a null or empty text adds nothing.
    if (row.not_used != nullptr && row.not_used[0] != 0) text += std::string(" Not used: ") + row.not_used;
    return text + "\n";
}

std::string describe_named_constant(std::string_view written, int32_t value) {
    return quoted_code(std::string(written) + " = " + std::to_string(value)) + "Named constant of the editor.\n";
}

// Kinds with a fixed word are answered first. What remains is described by its type, with
// constants before variables because a constant needs neither a size nor a place.
std::string entity_detail(const Entity& e) {
    switch (e.kind) {
    case symbols::kind::proc: {
        // A proc without a result type is just "proc"; one that returns a string is "string proc".
        const std::string r = result_name(e.type);
        return r.empty() ? "proc" : r + " proc";
    }
    case symbols::kind::menu: return "menu";
    case symbols::kind::keydef: return "keydef";
    case symbols::kind::cmdmap: return "cmdmap";
    case symbols::kind::datadef: return "datadef";
    case symbols::kind::helpdef: return "helpdef";
    case symbols::kind::label: return "label";
    default: break;
    }
    if ((e.flags & symbols::flag::Constant) != 0) return result_name(e.type) + " constant";
    std::string what = type_name(e.type);
    // Only a plain string with a known size shows it: size 80 gives "string[80]".
    if (e.type == type::string && e.size > 0) what += "[" + std::to_string(e.size) + "]";
    // For data that is not global, the sign of the address decides: 0 and above is a parameter,
    // below 0 a local.
    if (!e.global) return what + (e.address >= 0 && e.kind == symbols::kind::data ? " parameter" : " local");
    return what + " variable";
}

// Constants and variables are written from the entity's own fields. The other kinds show the
// source line of their declaration, or the kind and name when that line is empty.
std::string describe_entity(const Entity& e, std::string_view line, const std::string& where) {
    std::string text;
    if (e.kind == symbols::kind::data && (e.flags & symbols::flag::Constant) != 0) {
        text = quoted_code("constant " + e.name + " = " + std::to_string(e.value));
    } else if (e.kind == symbols::kind::data) {
        text = quoted_code(type_name(e.type) + " " + e.name);
    } else if (!line.empty()) {
        // The indentation is dropped so that a nested declaration starts at the left edge of the
        // code block.
        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        text = quoted_code(line.substr(start));
    } else {
        text = quoted_code(entity_detail(e) + " " + e.name);
    }
    text += entity_detail(e);
    if (e.kind == symbols::kind::data && (e.flags & symbols::flag::Constant) != 0)
        text += ", value " + std::to_string(e.value);
    // A predefined name has no place in the source, so `where` is ignored for it.
    if (e.predefined) {
        text += ", predefined.";
    } else if (!where.empty()) {
        text += ", declared " + where + ".";
    }
    return text + "\n";
}

}  // namespace qbx::lsp

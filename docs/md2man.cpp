// Turns a reference page written in the subset of Markdown the docs use (headings,
// paragraphs, bullet lists, fenced blocks, `code`, **bold**, *emphasis*) into a manual page
// in roff: md2man NAME SECTION DATE < page.md > page.1
#include <iostream>
#include <string>

namespace {

// Escapes roff's specials in running text: backslashes, and a dot or quote that would start
// a request at the beginning of a line.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Inline markup: `code` and **bold** in bold, *emphasis* in italics.
std::string inlineMarkup(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto span = [&](const std::string& mark, const char* font) {
            if (text.compare(i, mark.size(), mark) != 0) return false;
            std::size_t end = text.find(mark, i + mark.size());
            if (end == std::string::npos) return false;
            out += std::string("\\f") + font +
                   escape(text.substr(i + mark.size(), end - i - mark.size())) + "\\fR";
            i = end + mark.size();
            return true;
        };
        if (span("`", "B") || span("**", "B") || span("*", "I")) continue;
        std::size_t next = text.find_first_of("`*", i + 1);
        if (next == std::string::npos) next = text.size();
        out += escape(text.substr(i, next - i));
        i = next;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: md2man NAME SECTION DATE < page.md > page.roff\n";
        return 2;
    }
    std::cout << ".TH " << upper(argv[1]) << ' ' << argv[2] << " \"" << argv[3] << "\"\n";
    std::string line;
    bool inBlock = false, inParagraph = false, inIndented = false;
    while (std::getline(std::cin, line)) {
        // A block indented by four blanks is shown as it stands, like a fenced one.
        bool indented = !inBlock && line.rfind("    ", 0) == 0 && !inParagraph;
        if (inIndented && !indented) {
            std::cout << ".fi\n.RE\n";
            inIndented = false;
        }
        if (indented) {
            if (!inIndented) std::cout << ".PP\n.RS\n.nf\n";
            inIndented = true;
            std::cout << escape(line.substr(4)) << '\n';
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            std::cout << (inBlock ? ".fi\n.RE\n" : ".PP\n.RS\n.nf\n");
            inBlock = !inBlock;
            inParagraph = false;
            continue;
        }
        if (inBlock) {
            std::cout << escape(line) << '\n';
            continue;
        }
        if (line.empty()) {
            inParagraph = false;
            continue;
        }
        if (line.rfind("# ", 0) == 0) {
            std::cout << ".SH NAME\n" << inlineMarkup(line.substr(2)) << '\n';
        } else if (line.rfind("## ", 0) == 0) {
            std::cout << ".SH " << upper(inlineMarkup(line.substr(3))) << '\n';
        } else if (line.rfind("### ", 0) == 0) {
            std::cout << ".SS " << inlineMarkup(line.substr(4)) << '\n';
        } else if (line.rfind("- ", 0) == 0) {
            std::cout << ".IP \\(bu 2\n" << inlineMarkup(line.substr(2)) << '\n';
            inParagraph = true;
            continue;
        } else {
            std::size_t start = line.find_first_not_of(' ');
            if (!inParagraph) std::cout << ".PP\n";
            std::cout << inlineMarkup(line.substr(start)) << '\n';
            inParagraph = true;
            continue;
        }
        inParagraph = false;
    }
    if (inIndented || inBlock) std::cout << ".fi\n.RE\n";
    return 0;
}

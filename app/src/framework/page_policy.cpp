/*
 * Builds the window's base content policy and, for a single page, widens it with that page's
 * inline hashes. Merging parses the policy text into directives, appends script and style hashes
 * to their own directives, and joins everything back into one header line. Directives keep their
 * order, and the input policy is left unchanged.
 */
#include "framework/page_policy.hpp"

#include <algorithm>

namespace velmarinx {
namespace {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

std::string_view trim(std::string_view text) {
    const auto not_space = [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    auto first = std::find_if(text.begin(), text.end(), not_space);
    auto last = std::find_if(text.rbegin(), text.rend(), not_space).base();
    // For blank text first is the end and last the beginning, so the comparison fails and an empty
    // view is returned.
    return first < last ? std::string_view(first, last) : std::string_view();
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        // At the last part end is npos, and substr cuts the oversized count to what remains. Empty
        // text still yields one empty part, so the result always has a front element.
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::vector<Directive> parse(std::string_view policy) {
    std::vector<Directive> directives;
    for (const std::string& part : split(policy, ';')) {
        std::string_view text = trim(part);
        if (text.empty()) continue;
        std::vector<std::string> words = split(text, ' ');
        Directive d{words.front(), {}};
        d.sources.assign(words.begin() + 1, words.end());
        directives.push_back(std::move(d));
    }
    return directives;
}

void add_hashes(std::vector<Directive>& directives, std::string_view name,
                const std::vector<std::string>& add) {
    // A page without hashes must not gain a bare directive here, since one would take the place of
    // the default-src fallback.
    if (add.empty()) return;
    auto it = std::find_if(directives.begin(), directives.end(),
                           [&](const Directive& d) { return d.name == name; });
    // insert may reallocate the vector, so the iterator it returns replaces the old one.
    if (it == directives.end()) it = directives.insert(directives.end(), Directive{std::string(name), {}});
    auto& sources = it->sources;
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.push_back("'self'");
    sources.insert(sources.end(), add.begin(), add.end());
}

}  // namespace

std::string page_security_policy(std::string_view site_origin, std::string_view channel_sources) {
    const std::string site(site_origin);
    // The channel sources go in verbatim and may hold several origins separated by spaces.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' " + site +
           "; connect-src 'self' ipc: " + std::string(channel_sources) + " " + site;
}

std::string merge_page_hashes(std::string_view policy, const std::vector<PageHash>& hashes) {
    std::vector<Directive> directives = parse(policy);
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
    for (const PageHash& h : hashes)
        (h.kind == PageHash::Kind::Script ? scripts : styles).push_back(h.source);
    add_hashes(directives, "script-src", scripts);
    add_hashes(directives, "style-src", styles);

    std::string header;
    for (const Directive& d : directives) {
        // The separator goes only between directives: "script-src 'self'" given the hash
        // 'sha256-A' comes out as "script-src 'self' 'sha256-A'", followed by "; " only if another
        // directive comes after it.
        if (!header.empty()) header += "; ";
        header += d.name;
        for (const std::string& s : d.sources)
            header += " " + s;
    }
    return header;
}

}  // namespace velmarinx

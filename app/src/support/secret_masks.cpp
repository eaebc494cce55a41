#include "support/secret_masks.hpp"

#include <algorithm>
#include <vector>

namespace velmarinx {

namespace {

// A stretch of a text to mask: [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Every stretch of `text` that holds `secret` or, when the text was cut, the piece of it left at
// the end; in order, overlapping stretches joined. Stretches that only touch stay apart, so two
// secrets side by side read as two masks.
std::vector<Span> secret_spans(std::string_view text, std::string_view secret, TextCut cut) {
    std::vector<Span> spans;
    auto add = [&spans](Span span) {
        if (!spans.empty() && span.begin < spans.back().end)
            spans.back().end = std::max(spans.back().end, span.end);
        else
            spans.push_back(span);
    };
    for (std::size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, at + 1))
        add({at, at + secret.size()});
    if (cut == TextCut::AtEnd) {
        // Starts after every whole occurrence's start, so the order holds.
        for (std::size_t piece = std::min(secret.size() - 1, text.size()); piece > 0; --piece) {
            if (text.ends_with(secret.substr(0, piece))) {
                add({text.size() - piece, text.size()});
                break;
            }
        }
    }
    return spans;
}

}  // namespace

std::string mask_secret(std::string text, std::string_view secret, std::string_view mask, TextCut cut) {
    if (secret.size() < kShortestMaskedSecret) return text;
    const std::vector<Span> spans = secret_spans(text, secret, cut);
    if (spans.empty()) return text;
    std::string masked;
    masked.reserve(text.size());
    std::size_t done = 0;
    for (const Span& span : spans) {
        masked.append(text, done, span.begin - done);
        masked.append(mask);
        done = span.end;
    }
    masked.append(text, done, std::string::npos);
    return masked;
}

std::string without_token(std::string text, const std::optional<std::string>& token, TextCut cut) {
    if (!token) return text;
    return mask_secret(std::move(text), *token, kTokenMask, cut);
}

namespace {

std::string without_exact(std::string text, std::string_view secret) {
    return mask_secret(std::move(text), secret, "***");
}

}  // namespace

std::string without_secret(std::string text, const std::string& secret) {
    // A server reads a header's value without the blanks around it, and repeats it so: a key
    // pasted with a blank at either end comes back without it.
    std::string_view bare(secret);
    while (!bare.empty() && (bare.front() == ' ' || bare.front() == '\t'))
        bare.remove_prefix(1);
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t'))
        bare.remove_suffix(1);
    return without_exact(without_exact(std::move(text), secret), bare);
}

}  // namespace velmarinx

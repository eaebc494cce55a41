/*
 * Builds PowerShell one-liners as text and runs nothing itself. Each path passes through the quote
 * doubling before it is placed between single quotes, so an apostrophe in a folder name does not
 * end the literal.
 */
#include "commands/powershell_scripts.hpp"

namespace velmarinx {

std::string escape_ps_single_quotes(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped.push_back(c);
        // For example, "it's" becomes "it''s", which PowerShell reads back as one quote.
        if (c == '\'') escaped.push_back('\'');
    }
    return escaped;
}

std::string node_extraction_script(std::string_view work_folder, std::string_view archive,
                                   std::string_view node_folder) {
    const std::string work = escape_ps_single_quotes(work_folder);
    // The work folder is emptied first, or a leftover subfolder could be picked as the archive's
    // top folder.
    return "Remove-Item -Recurse -Force '" + work +
           "' -ErrorAction SilentlyContinue; Expand-Archive -Force -Path '" +
           escape_ps_single_quotes(archive) + "' -DestinationPath '" + work + "'; $sub = Get-ChildItem '" +
           work +
           "' -Directory | Select-Object -First 1; if ($sub) { Get-ChildItem $sub.FullName | Move-Item "
           "-Destination '" +
           escape_ps_single_quotes(node_folder) + "' -Force }; Remove-Item -Recurse -Force '" + work +
           "' -ErrorAction SilentlyContinue";
}

std::string archive_extraction_script(std::string_view archive, std::string_view folder) {
    return "Expand-Archive -Force -Path '" + escape_ps_single_quotes(archive) + "' -DestinationPath '" +
           escape_ps_single_quotes(folder) + "'";
}

}  // namespace velmarinx

#pragma once

#include <string>
#include <string_view>

namespace velmarinx {

// The scripts the Windows layer hands to PowerShell when tar cannot be started. Kept here as pure
// functions so they are checked on every platform.

// The text with every ' doubled, for a single-quoted PowerShell literal.
std::string escape_ps_single_quotes(std::string_view text);

// Unpacks `archive` into `work_folder`, moves the content of its single top folder into
// `node_folder` and removes the work folder: the same result as tar's --strip-components=1.
std::string node_extraction_script(std::string_view work_folder, std::string_view archive,
                                   std::string_view node_folder);

// Unpacks `archive` into `folder` as it is (portable Git's archive has no top folder).
std::string archive_extraction_script(std::string_view archive, std::string_view folder);

}  // namespace velmarinx

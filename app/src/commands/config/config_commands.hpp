#pragma once

#include "app/command_spec.hpp"

namespace velmarinx {

// Velmarin's AI provider and its Feishu channel, set through Velmarin's own command line or,
// where that cannot do it, through its configuration file.

// Onboards the provider through Velmarin (60 s), falling back to writing the file; then sets the
// default model. Answers null, or the file's error.
Outcome configure_api(const CommandCall& call);

// One chat request to the provider's endpoint (15 s); answers the model that answered, or "OK".
Outcome test_api_connection(const CommandCall& call);

// Stores the Feishu app id, then the app secret, in Velmarin's settings. Answers null.
Outcome configure_feishu(const CommandCall& call);

// Whether Velmarin lists its Feishu plugin among the installed ones.
Outcome check_feishu_plugin(const CommandCall& call);

// Has Velmarin install its Feishu plugin; answers what the install printed.
Outcome install_feishu_plugin(const CommandCall& call);

}  // namespace velmarinx

#pragma once

#include <string_view>

namespace temperd {

enum class PageLanguage { Russian, English };

// The language of the page for a browser's Accept-Language: English only when the browser
// prefers it to Russian; Russian, as the savers speak, when it asks for neither or for both
// equally, or sends nothing that can be read.
PageLanguage ChoosePageLanguage(std::string_view acceptLanguage);

} // namespace temperd

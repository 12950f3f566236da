#pragma once

// A guess at which Latin language a text is in, from its commonest short words ("der", "les",
// "del"): they survive a reading in the wrong Latin language mostly intact, since they seldom
// carry accents, so a reading in English already tells German from Spanish.

#include <string>
#include <vector>

namespace nuvlo::capture {

struct FunctionWords {
    // `codes` (Tesseract codes), those whose function words occur most often in `text` first;
    // ties, and codes the table does not know, keep their order.
    static std::vector<std::string> ranked(const std::string& text, const std::vector<std::string>& codes);
};

}  // namespace nuvlo::capture

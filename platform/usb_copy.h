#pragma once

#include "platform/panel_paths.h"
#include "platform/prompts.h"

#include <filesystem>
#include <functional>
#include <string>

// Copying a file to the USB flash card, as every screen that offers it
// does: the card is asked for until it is there or the operator cancels,
// the copy is confirmed, made, and its outcome told.
namespace halcyr::platform {

// The flash card's folder.
inline constexpr const char* kUsbCardPanelPath = "\\Hard Disk2";

struct UsbCopyTexts {
    std::string no_card_text;
    std::string no_card_caption;
    std::string confirm_text; // Yes/No/Cancel: only Yes copies
    std::string confirm_caption;
};

// What a copy did, and what the operator is told of it.
struct UsbCopyOutcome {
    bool copied = false;
    std::string text;
    std::string caption;
};

// Runs the flow; `copy` gets the card's folder. True when the copy was
// made; false when the operator stopped or it failed (and was told).
bool copy_to_usb_card(Prompts& prompts, const PanelPaths& paths, const UsbCopyTexts& texts,
    const std::function<UsbCopyOutcome(const std::filesystem::path& card)>& copy);

}

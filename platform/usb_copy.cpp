/*
 * Runs the card copy dialog through Prompts: Retry/Cancel until the card is present, then
 * Yes/No/Cancel to confirm. After that comes the caller's copy into the resolved card folder, and
 * an Ok prompt telling its outcome.
 */
#include "platform/usb_copy.h"

namespace halcyr::platform {

bool copy_to_usb_card(Prompts& prompts, const PanelPaths& paths, const UsbCopyTexts& texts,
    const std::function<UsbCopyOutcome(const std::filesystem::path& card)>& copy)
{
    while (!paths.usb_present()) {
        if (prompts.ask(texts.no_card_text, texts.no_card_caption, PromptButtons::RetryCancel, PromptIcon::Stop) != PromptAnswer::Retry)
            return false;
    }
    if (prompts.ask(texts.confirm_text, texts.confirm_caption, PromptButtons::YesNoCancel, PromptIcon::Information) != PromptAnswer::Yes)
        return false;
    const UsbCopyOutcome outcome = copy(paths.resolve(kUsbCardPanelPath));
    prompts.ask(outcome.text, outcome.caption, PromptButtons::Ok, outcome.copied ? PromptIcon::Information : PromptIcon::Stop);
    return outcome.copied;
}

}

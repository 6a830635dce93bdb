#include "app/basket/RequestPersonalInformation.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "app/backend/APIController.h"
#include "app/backend/StringHelper.h"
#include "app/core/GlobalControl.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::InputField;
using engine::Log;
using Global::APICallTypes;
using Global::APIController;

namespace {

const std::string& piece(const std::vector<std::string>& pieces, std::size_t index) {
    if (index >= pieces.size()) {
        throw std::out_of_range("The reply has no piece " + std::to_string(index) + " (it has " +
                                std::to_string(pieces.size()) + ").");
    }
    return pieces[index];
}

void setText(InputField* field, const std::string& text) {
    if (field) field->setText(text);
}

// Sets the group's fields in the order e-mail, address, postal code, city, country from the
// pieces starting at `first`; stops at the first missing piece, keeping what was set.
void fillGroup(const std::vector<std::string>& pieces, std::size_t first, InputField* email,
               const std::vector<InputField*>& rest, const char* failure) {
    try {
        setText(email, piece(pieces, first));
        for (std::size_t i = 0; i < rest.size(); ++i) setText(rest[i], piece(pieces, first + 1 + i));
    } catch (const std::exception& e) {
        Log::line(failure);
        Log::line(std::string("[RPI] ") + e.what());
    }
}

}  // namespace

void RequestPersonalInformation::start() {
    findFields("RPI");
    if (requestData()) return;
    // Found among inactive objects too: the notification is hidden while the form opens.
    GameObject* canvas = GameObject::find("Canvas");
    GameObject* notice = canvas ? canvas->findChild("Notification") : nullptr;
    if (!notice) return;
    if (GameObject* text = notice->findChild("Text"))
        if (auto* t = text->getComponent<engine::Text>()) t->show({kNotLoaded, {}});
    notice->setActive(true);
}

bool RequestPersonalInformation::requestData() {
    // The exchange would send nothing and answer "", which reads as a refusal.
    if (!GlobalControl::hasInternetConnection()) {
        Log::line("[RPI] No internet connection; the saved addresses cannot be loaded.");
        return false;
    }
    try {
        APIController::Values values = {{"email", GlobalControl::getEmail().value_or("no-email-provided")},
                                        {"token", GlobalControl::getToken().value_or("no-token-provided")}};
        response = APIController::PostAndResponseAsync(APICallTypes::requestPersonalInformation, values, "POST");
        // Ten texts always hold separators; a reply without any (an error page, an unreadable
        // text) would land in the e-mail field. An empty one is the back end's refusal.
        if (!response.empty() && response.find('|') == std::string::npos) {
            Log::line("[RPI] The reply holds no saved addresses (" + std::to_string(response.size()) +
                      " bytes); the form stays empty.");
            return false;
        }
        fillData();
    } catch (const std::exception& e) {
        Log::line("[RPI] No data found.");
        Log::line(std::string("[RPI] ") + e.what());
        return false;
    }
    return true;
}

void RequestPersonalInformation::fillData() {
    const std::vector<std::string> pieces = Global::Tools::StringHelper::Split(response, '|');
    // The pieces are the user's addresses: only how many came is logged.
    Log::line("[RPI] The saved addresses came in " + std::to_string(pieces.size()) + " pieces.");
    fillGroup(pieces, 0, bEmail, {bAddress, bPostal, bCity, bCountry}, "[RPI] Could not fetch primary addressing fields.");
    fillGroup(pieces, 5, dEmail, {dAddress, dPostal, dCity, dCountry}, "[RPI] Could not fetch secondary addressing fields.");
}

#pragma once

#include <string>

namespace server {

// The account data of one registration, as the registration form sent it.
struct Registration {
    std::string email;
    std::string name;
    std::string password;
    std::string company;
    bool newsletter = false;
    std::string phone;
    std::string address;
    std::string postcode;
    std::string country;
    std::string city;
    std::string deviceOs;
    std::string deviceModel;
    std::string deviceId;
};

}  // namespace server

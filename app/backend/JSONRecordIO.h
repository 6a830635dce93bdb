#pragma once

// Internal to app/backend: included by its .cpp files only, so nlohmann/json stays out of the
// headers that the rest of the app includes.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class AutoLoginJSON;
class GetMachineInfoJSON;
class LoginJSON;
class RegisterJSON;
struct GetMachineInfoDataJSON;
struct GetMachineInfoFilesJSON;
struct LoginJSON_2;

// Maps JSON members to record fields by exact key, in one place. Reading: members the record
// does not declare are ignored; absent or null gives nullopt, "" stays ""; a number or a
// boolean gives its JSON text (an id sent as 12 reads as "12"); an object or array where a
// text belongs is a JSONReadError. Writing: members in field order, nullopt as null.
class JSONRecordIO {
public:
    static nlohmann::json parseObject(const std::string& text);
    static std::optional<std::string> text(const nlohmann::json& object, const char* key);

    static void read(const nlohmann::json& object, LoginJSON& record);
    static void read(const nlohmann::json& object, LoginJSON_2& record);
    static void read(const nlohmann::json& object, AutoLoginJSON& record);
    static void read(const nlohmann::json& object, RegisterJSON& record);
    static void read(const nlohmann::json& object, GetMachineInfoFilesJSON& record);
    static void read(const nlohmann::json& object, GetMachineInfoJSON& record);
    static void read(const nlohmann::json& object, GetMachineInfoDataJSON& record);

    static nlohmann::ordered_json write(const LoginJSON& record);
    static nlohmann::ordered_json write(const LoginJSON_2& record);
    static nlohmann::ordered_json write(const AutoLoginJSON& record);
    static nlohmann::ordered_json write(const RegisterJSON& record);
    static nlohmann::ordered_json write(const GetMachineInfoFilesJSON& record);
    static nlohmann::ordered_json write(const GetMachineInfoJSON& record);
    static nlohmann::ordered_json write(const GetMachineInfoDataJSON& record);
};

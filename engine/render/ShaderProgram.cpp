/*
 * Compiles a vertex and a fragment source behind a header chosen for the running context, links
 * them, and sets uniforms by name. build comes first, and use must make the program current before
 * any set call, because glUniform acts on the program in use. Uniform locations are looked up once
 * per name and then kept.
 */
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"

namespace engine {
namespace {

// GLSL wants the version line first, so this goes ahead of the body. ES fragment shaders have no
// default float precision, hence the extra line.
std::string header() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
}

GLuint compile(const std::string& label, GLenum stage, std::string_view body) {
    // The joined copy also provides the terminating null that glShaderSource needs here and a
    // string_view does not promise.
    std::string text = header() + std::string(body);
    const char* src = text.c_str();
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::line("[Render] Shader " + label + " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const std::string& label, std::string_view vertex, std::string_view fragment) {
    GLuint vs = compile(label, GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(label, GL_FRAGMENT_SHADER, fragment);
    // Tested only after both stages were compiled, so one run logs the errors of both.
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Deleting an attached shader only marks it; GL frees it when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        Log::line("[Render] Shader " + label + " does not link: " + log);
        return false;
    }
    return true;
}

void ShaderProgram::use() const { glUseProgram(program_); }

// A name the program does not use gives -1, which is cached too; glUniform ignores that location,
// so setting such a uniform does nothing.
int ShaderProgram::location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    int loc = glGetUniformLocation(program_, name);
    locations_.emplace(name, loc);
    return loc;
}

void ShaderProgram::set(const char* n, int v) { glUniform1i(location(n), v); }
void ShaderProgram::set(const char* n, float v) { glUniform1f(location(n), v); }
void ShaderProgram::set(const char* n, const glm::vec2& v) { glUniform2fv(location(n), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* n, const glm::vec3& v) { glUniform3fv(location(n), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* n, const glm::vec4& v) { glUniform4fv(location(n), 1, glm::value_ptr(v)); }
// GL_FALSE means no transposing: glm stores matrices column by column, as GL expects.
void ShaderProgram::set(const char* n, const glm::mat3& v) { glUniformMatrix3fv(location(n), 1, GL_FALSE, glm::value_ptr(v)); }
void ShaderProgram::set(const char* n, const glm::mat4& v) { glUniformMatrix4fv(location(n), 1, GL_FALSE, glm::value_ptr(v)); }

}  // namespace engine

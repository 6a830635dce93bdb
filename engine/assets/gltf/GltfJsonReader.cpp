/*
 * Turns the JSON text of a glTF file into the plain structs of GltfDocument, one piece at a time,
 * so the parser's memory stays small. Outline walks the text by hand, finds the top-level members
 * and cuts arrays into runs of elements. Pieces wraps a run as a small JSON document in a reused
 * buffer and parses it with simdjson, and Reader copies what it finds into the shared document.
 * Runs must arrive in file order, because elements are appended and others refer to them by
 * position. Problems reach the caller as GltfError.
 */
#include "engine/assets/gltf/GltfJsonReader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <simdjson.h>

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

namespace od = simdjson::ondemand;

// simdjson's parser holds four bytes of index per byte of its document and a string buffer of
// 5/3 of it: some six bytes per byte of the largest piece, seven with the piece's copy.
constexpr std::uint64_t kParserBytesPerJsonByte = 7;

using Doc = GltfDocument;

// The reading state of one document: the JSON path of the member being read names it in errors.
class Reader {
public:
    Reader(Doc& doc, LoadBudget& budget) : doc_(doc), budget_(budget) {}

    // Called once for each piece, so one array may arrive over several calls. Nothing is cleared
    // between them: if "nodes" comes in runs of 100, 80 and 20 elements, the third call appends
    // its first node at position 180, which is the index the rest of the file uses for it.
    void root(od::object object) {
        for (auto field : object) {
            // Converting a simdjson result to a plain value throws simdjson_error when the JSON is
            // broken. The element loops below do the same, and GltfJsonReader::read turns that
            // exception into a GltfError.
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            // A key that matches no branch is ignored, and its value is stepped over when the loop
            // moves on. That is how members such as "asset" pass through without effect.
            if (key == "extensionsUsed") strings(v, doc_.extensionsUsed, "extensionsUsed");
            else if (key == "extensionsRequired") strings(v, doc_.extensionsRequired, "extensionsRequired");
            else if (key == "scene") doc_.defaultScene = index(v, "scene");
            else if (key == "scenes") list(v, doc_.scenes, "scenes", [this](od::object o, Doc::Scene& s, std::size_t i) { scene(o, s, i); });
            else if (key == "nodes") list(v, doc_.nodes, "nodes", [this](od::object o, Doc::Node& n, std::size_t i) { node(o, n, i); });
            else if (key == "meshes") list(v, doc_.meshes, "meshes", [this](od::object o, Doc::Mesh& m, std::size_t i) { mesh(o, m, i); });
            else if (key == "accessors") list(v, doc_.accessors, "accessors", [this](od::object o, Doc::Accessor& a, std::size_t i) { accessor(o, a, i); });
            else if (key == "bufferViews") list(v, doc_.bufferViews, "bufferViews", [this](od::object o, Doc::BufferView& b, std::size_t i) { bufferView(o, b, i); });
            else if (key == "buffers") list(v, doc_.buffers, "buffers", [this](od::object o, Doc::Buffer& b, std::size_t i) { buffer(o, b, i); });
            else if (key == "materials") list(v, doc_.materials, "materials", [this](od::object o, Doc::Material& m, std::size_t i) { material(o, m, i); });
            else if (key == "textures") list(v, doc_.textures, "textures", [this](od::object o, Doc::Texture& t, std::size_t i) { texture(o, t, i); });
            else if (key == "samplers") list(v, doc_.samplers, "samplers", [this](od::object o, Doc::Sampler& s, std::size_t i) { sampler(o, s, i); });
            else if (key == "images") list(v, doc_.images, "images", [this](od::object o, Doc::Image& m, std::size_t i) { image(o, m, i); });
            else if (key == "skins") list(v, doc_.skins, "skins", [this](od::object o, Doc::Skin& s, std::size_t i) { skin(o, s, i); });
        }
    }

private:
    // --- scalars -------------------------------------------------------------------------

    static double number(od::value& v, const char* what) {
        double d = 0;
        // Asks for the error code instead of letting simdjson throw, so the message can name the
        // member. The other typed readers below do likewise. An infinite or NaN value is refused
        // here, so callers can round and compare the result freely.
        if (v.get_double().get(d) != simdjson::SUCCESS || !std::isfinite(d)) gltfFail(std::string(what) + " is not a number");
        return d;
    }

    // An index: a whole number from -1 (some exporters write -1 for "none") to INT_MAX.
    static int index(od::value& v, const char* what) {
        const double d = number(v, what);
        // Numbers are read as doubles, so 3.0 is accepted as 3 while 2.5 is refused. The range is
        // checked before the cast, because converting a double that does not fit in an int is
        // undefined behaviour.
        if (d != std::floor(d) || d < -1 || d > std::numeric_limits<int>::max()) gltfFail(std::string(what) + " is not a valid index");
        return static_cast<int>(d);
    }

    // A byte offset, length or count: a whole number from 0 below 2^53.
    static std::uint64_t size(od::value& v, const char* what) {
        const double d = number(v, what);
        if (d != std::floor(d) || d < 0 || d > 9007199254740992.0) gltfFail(std::string(what) + " is not a valid size");
        return static_cast<std::uint64_t>(d);
    }

    static bool boolean(od::value& v, const char* what) {
        bool b = false;
        // Only the JSON literals true and false pass; 1 or "true" in quotes is refused.
        if (v.get_bool().get(b) != simdjson::SUCCESS) gltfFail(std::string(what) + " is not true or false");
        return b;
    }

    static std::string_view text(od::value& v, const char* what) {
        // The returned view points into memory owned by the parser, which is reused for the next
        // piece. Text that has to outlive the current piece must be copied, as name() and
        // strings() do.
        std::string_view s;
        if (v.get_string().get(s) != simdjson::SUCCESS) gltfFail(std::string(what) + " is not a string");
        return s;
    }

    static od::object object(od::value& v, const char* what) {
        od::object o;
        if (v.get_object().get(o) != simdjson::SUCCESS) gltfFail(std::string(what) + " is not an object");
        return o;
    }

    static od::array array(od::value& v, const char* what) {
        od::array a;
        if (v.get_array().get(a) != simdjson::SUCCESS) gltfFail(std::string(what) + " is not an array");
        return a;
    }

    // Up to N numbers into `out`; returns how many the array held (capped at 255).
    template <std::size_t N>
    static std::uint8_t numbers(od::value& v, std::array<double, N>& out, const char* what) {
        // Counts past N on purpose, so a list of the wrong length can be told from a right one. A
        // translation of [1, 2, 3, 4] stores 1, 2, 3 and returns 4; [1, 2] returns 2 and leaves
        // the third slot as it was. Surplus elements must still be numbers.
        std::size_t n = 0;
        for (auto element : array(v, what)) {
            od::value e = element.value();
            const double d = number(e, what);
            if (n < N) out[n] = d;
            // Stops at 255 so that the cast below cannot wrap: without the cap, a list of 259
            // numbers would come back as 3 and look like a proper vector.
            if (n < 255) ++n;
        }
        return static_cast<std::uint8_t>(n);
    }

    void indices(od::value& v, std::vector<int>& out, const char* what) {
        for (auto element : array(v, what)) {
            od::value e = element.value();
            // Booked before the vector grows, so a file with a huge list hits the budget first
            // instead of taking the memory and then reporting it. The other readers of lists keep
            // this order too.
            budget_.charge(1, sizeof(int), what);
            out.push_back(index(e, what));
        }
    }

    void strings(od::value& v, std::vector<std::string>& out, const char* what) {
        for (auto element : array(v, what)) {
            od::value e = element.value();
            const std::string_view s = text(e, what);
            budget_.charge(1, sizeof(std::string) + s.size(), what);
            out.emplace_back(s);
        }
    }

    void name(od::value& v, std::string& out, const char* what) {
        const std::string_view s = text(v, what);
        // Only the characters are booked here. The std::string object itself is part of its
        // element, whose sizeof was already booked when list() made it.
        budget_.charge(1, s.size(), what);
        out.assign(s);
    }

    // An array of objects, each booked as it is made and read by `each`.
    template <typename T, typename F>
    void list(od::value& v, std::vector<T>& out, const char* what, F each) {
        for (auto element : array(v, what)) {
            od::value e = element.value();
            od::object o = object(e, what);
            budget_.charge(1, sizeof(T), what);
            // An entry is made for each object in the array, even an empty one, because position
            // is identity in glTF: skipping one would shift the indices that point past it.
            out.emplace_back();
            // The reference to the new element stays valid only while `out` does not grow, so
            // `each` may fill the element and the document's other vectors but must not append to
            // this one.
            each(o, out.back(), out.size() - 1);
        }
    }

    // --- elements ------------------------------------------------------------------------

    void scene(od::object o, Doc::Scene& s, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "name") name(v, s.name, "scene name");
            else if (key == "nodes") indices(v, s.nodes, "scene nodes");
        }
    }

    // Reads the members in whatever order the file has them. An index is stored as found and not
    // compared with its target array, since "nodes" may well come before "meshes" and the target's
    // size is not yet known.
    void node(od::object o, Doc::Node& n, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "name") name(v, n.name, "node name");
            else if (key == "mesh") n.mesh = index(v, "node mesh");
            else if (key == "children") indices(v, n.children, "node children");
            else if (key == "translation") n.translationCount = numbers(v, n.translation, "node translation");
            else if (key == "rotation") n.rotationCount = numbers(v, n.rotation, "node rotation");
            else if (key == "scale") n.scaleCount = numbers(v, n.scale, "node scale");
            else if (key == "matrix") {
                // Read into a local first, since a matrix is kept in the document's shared table
                // and the node holds just its index there.
                std::array<double, 16> m{};
                n.matrixCount = numbers(v, m, "node matrix");
                // With any other length no matrix is stored and n.matrix keeps its default;
                // matrixCount still records the length found. A list of 12 numbers gives
                // matrixCount 12 and no table entry.
                if (n.matrixCount == 16) {
                    budget_.charge(1, sizeof(m), "node matrix");
                    // The size before the push is the position the new entry will get: with 5
                    // matrices stored, the node receives 5. The side tables for instancing, Draco,
                    // sparse and meshopt data are indexed the same way.
                    n.matrix = static_cast<int>(doc_.matrices.size());
                    doc_.matrices.push_back(m);
                }
            } else if (key == "skin") n.skin = index(v, "node skin");
            else if (key == "camera") n.camera = index(v, "node camera");
            else if (key == "extensions") nodeExtensions(object(v, "node extensions"), n);
        }
    }

    // Extensions other than the two named here are ignored.
    void nodeExtensions(od::object o, Doc::Node& n) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "KHR_lights_punctual") {
                // The presence of the extension is enough; its value is not looked at, so no light
                // index is kept.
                n.light = true;
            } else if (key == "EXT_mesh_gpu_instancing") {
                Doc::Instancing instancing;
                od::object ext;
                // Read leniently: a value of the wrong type does not throw, unlike in the core
                // members. The node still gets an instancing entry, with hasAttributes telling
                // whether an "attributes" object was found.
                if (v.get_object().get(ext) == simdjson::SUCCESS) {
                    for (auto member : ext) {
                        const std::string_view k = member.unescaped_key();
                        od::value attributes = member.value();
                        od::object list;
                        // The key is tested first, so get_object is tried only on the "attributes"
                        // member; others are passed over.
                        if (k != "attributes" || attributes.get_object().get(list) != simdjson::SUCCESS) continue;
                        instancing.hasAttributes = true;
                        for (auto attribute : list) {
                            const std::string_view a = attribute.unescaped_key();
                            od::value value = attribute.value();
                            // An attribute that is not an index is left out, as if absent.
                            double d = 0;
                            // Stricter than index(): -1 is turned away here as well, so an
                            // attribute given as -1 keeps its default just like one that is
                            // missing.
                            if (value.get_double().get(d) != simdjson::SUCCESS || d != std::floor(d) || d < 0 ||
                                d > std::numeric_limits<int>::max())
                                continue;
                            if (a == "TRANSLATION") instancing.translation = static_cast<int>(d);
                            else if (a == "ROTATION") instancing.rotation = static_cast<int>(d);
                            else if (a == "SCALE") instancing.scale = static_cast<int>(d);
                        }
                    }
                }
                // Reached even when the extension was not an object, so a node that asks for
                // instancing can be told from one that does not.
                budget_.charge(1, sizeof(instancing), "node instancing");
                n.instancing = static_cast<int>(doc_.instancing.size());
                doc_.instancing.push_back(instancing);
            }
        }
    }

    void attributes(od::value& v, Doc::Attributes& out, const char* what) {
        for (auto field : object(v, what)) {
            const std::string_view key = field.unescaped_key();
            od::value value = field.value();
            // sizeof does not evaluate its operand, so out[0] is fine while the vector is still
            // empty. The key's characters are booked along with the pair.
            budget_.charge(1, sizeof(out[0]) + key.size(), what);
            const int accessor = index(value, what);
            // Pairs keep the file's order, and a repeated name is kept twice rather than merged.
            // The key is copied because the view belongs to the parser.
            out.emplace_back(std::string(key), accessor);
        }
    }

    void mesh(od::object o, Doc::Mesh& m, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "name") name(v, m.name, "mesh name");
            else if (key == "primitives") list(v, m.primitives, "mesh primitives", [this](od::object p, Doc::Primitive& out, std::size_t) { primitive(p, out); });
        }
    }

    void primitive(od::object o, Doc::Primitive& p) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "attributes") attributes(v, p.attributes, "primitive attributes");
            else if (key == "indices") p.indices = index(v, "primitive indices");
            else if (key == "material") p.material = index(v, "primitive material");
            else if (key == "mode") p.mode = index(v, "primitive mode");
            else if (key == "extensions") {
                for (auto ext : object(v, "primitive extensions")) {
                    const std::string_view extName = ext.unescaped_key();
                    od::value value = ext.value();
                    // Other primitive extensions are skipped without an error.
                    if (extName == "KHR_draco_mesh_compression") draco(value, p);
                }
            }
        }
    }

    void draco(od::value& v, Doc::Primitive& p) {
        Doc::Draco d;
        // Assumed malformed until both required parts have been seen. An extension that is not an
        // object therefore keeps the flag, and the primitive still points to an entry that says so
        // instead of looking uncompressed.
        d.malformed = true;
        od::object o;
        if (v.get_object().get(o) == simdjson::SUCCESS) {
            bool view = false;
            bool attrs = false;
            for (auto field : o) {
                const std::string_view key = field.unescaped_key();
                od::value value = field.value();
                if (key == "bufferView") {
                    double n = 0;
                    view = value.get_double().get(n) == simdjson::SUCCESS && n == std::floor(n) && n >= 0 && n <= std::numeric_limits<int>::max();
                    // A bufferView of 4 gives view = true and index 4; 1.5, -1 or a string gives
                    // view = false and index -1, and the whole entry ends up malformed.
                    d.bufferView = view ? static_cast<int>(n) : -1;
                } else if (key == "attributes") {
                    od::object list;
                    attrs = value.get_object().get(list) == simdjson::SUCCESS;
                    if (!attrs) continue;
                    for (auto attribute : list) {
                        const std::string_view a = attribute.unescaped_key();
                        od::value id = attribute.value();
                        double n = -1;
                        // A bad id is kept as -1 and refused with its name by the decoder.
                        if (id.get_double().get(n) != simdjson::SUCCESS || n != std::floor(n) || n < 0 || n > std::numeric_limits<int>::max()) n = -1;
                        // Booked for each attribute as it comes, while the entry itself is booked
                        // once below.
                        budget_.charge(1, sizeof(d.attributes[0]) + a.size(), "Draco attributes");
                        d.attributes.emplace_back(std::string(a), static_cast<int>(n));
                    }
                }
            }
            // Both parts have to be usable. An "attributes" object with nothing in it passes this
            // test, and a bad id inside it does not set the flag either; that shows as -1 on the
            // attribute.
            d.malformed = !view || !attrs;
        }
        budget_.charge(1, sizeof(d), "Draco extension");
        // The index is taken before the push, and `d` is moved into the table, so it must not be
        // used after that.
        p.draco = static_cast<int>(doc_.draco.size());
        doc_.draco.push_back(std::move(d));
    }

    static Doc::ElementType elementType(std::string_view s) {
        if (s == "SCALAR") return Doc::ElementType::Scalar;
        if (s == "VEC2") return Doc::ElementType::Vec2;
        if (s == "VEC3") return Doc::ElementType::Vec3;
        if (s == "VEC4") return Doc::ElementType::Vec4;
        if (s == "MAT2") return Doc::ElementType::Mat2;
        if (s == "MAT3") return Doc::ElementType::Mat3;
        if (s == "MAT4") return Doc::ElementType::Mat4;
        // An unfamiliar type is recorded instead of refused, so the document can still be read in
        // full. The comparison is exact: "vec3" gives Unknown.
        return Doc::ElementType::Unknown;
    }

    // Checks the form of single values only. Whether count, offset and component type agree with
    // each other or fit the buffer view is not tested here, because the views may come later in
    // the file.
    void accessor(od::object o, Doc::Accessor& a, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "bufferView") a.bufferView = index(v, "accessor bufferView");
            else if (key == "byteOffset") a.byteOffset = size(v, "accessor byteOffset");
            else if (key == "count") a.count = size(v, "accessor count");
            else if (key == "componentType") a.componentType = index(v, "accessor componentType");
            else if (key == "type") a.type = elementType(text(v, "accessor type"));
            else if (key == "normalized") a.normalized = boolean(v, "accessor normalized");
            else if (key == "sparse") {
                // Collected in a local and stored once complete; the accessor keeps its index in
                // the document's sparse table.
                Doc::Sparse s;
                for (auto member : object(v, "accessor sparse")) {
                    const std::string_view k = member.unescaped_key();
                    od::value value = member.value();
                    if (k == "count") {
                        const double d = number(value, "sparse count");
                        if (d != std::floor(d) || d < 0 || d > 9007199254740992.0) gltfFail("sparse count is not a valid size");
                        // The range test above keeps the value within 2^53, so it fits the signed
                        // 64-bit field exactly.
                        s.count = static_cast<std::int64_t>(d);
                    } else if (k == "indices") sparsePart(value, s.indices, "sparse indices");
                    else if (k == "values") sparsePart(value, s.values, "sparse values");
                }
                budget_.charge(1, sizeof(s), "sparse accessor");
                a.sparse = static_cast<int>(doc_.sparse.size());
                doc_.sparse.push_back(s);
            }
        }
    }

    // Serves both "indices" and "values". A componentType is taken wherever it appears, and `what`
    // tells the two apart in error messages.
    void sparsePart(od::value& v, Doc::SparsePart& part, const char* what) {
        for (auto field : object(v, what)) {
            const std::string_view key = field.unescaped_key();
            od::value value = field.value();
            if (key == "bufferView") part.bufferView = index(value, what);
            else if (key == "byteOffset") part.byteOffset = size(value, what);
            else if (key == "componentType") part.componentType = index(value, what);
        }
    }

    void bufferView(od::object o, Doc::BufferView& b, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "buffer") b.buffer = index(v, "bufferView buffer");
            else if (key == "byteOffset") b.byteOffset = size(v, "bufferView byteOffset");
            else if (key == "byteLength") b.byteLength = size(v, "bufferView byteLength");
            else if (key == "byteStride") b.byteStride = size(v, "bufferView byteStride");
            else if (key == "extensions") {
                for (auto ext : object(v, "bufferView extensions")) {
                    const std::string_view extName = ext.unescaped_key();
                    od::value value = ext.value();
                    od::object m;
                    // Both extension names lead to the same reader and the same field. If a view
                    // carries both, the one that comes later in the file sets the index. A value
                    // that is not an object is passed over.
                    if ((extName != "EXT_meshopt_compression" && extName != "KHR_meshopt_compression") ||
                        value.get_object().get(m) != simdjson::SUCCESS)
                        continue;
                    b.meshopt = static_cast<int>(doc_.meshopt.size());
                    budget_.charge(1, sizeof(Doc::Meshopt), "meshopt extension");
                    doc_.meshopt.push_back(meshopt(m));
                }
            }
        }
    }

    // Sizes that are not whole numbers fall back to their defaults, refused by the decoder.
    static Doc::Meshopt meshopt(od::object o) {
        // Makes no booking itself, being static and without access to the budget; the caller books
        // the entry before calling.
        Doc::Meshopt m;
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            auto whole = [&v](std::uint64_t fallback) {
                double d = 0;
                if (v.get_double().get(d) != simdjson::SUCCESS || d < 0 || d > 9007199254740992.0) return fallback;
                return static_cast<std::uint64_t>(d);
            };
            auto string = [&v](const char* fallback) {
                std::string_view s;
                return v.get_string().get(s) == simdjson::SUCCESS ? std::string(s) : std::string(fallback);
            };
            // UINT64_MAX serves as the "no buffer" mark: a number accepted by `whole` is at most
            // 2^53, so the mark cannot be mistaken for a real index, whereas 0 would name the
            // first buffer.
            if (key == "buffer") m.buffer = whole(UINT64_MAX);
            else if (key == "byteOffset") m.byteOffset = whole(0);
            else if (key == "byteLength") m.byteLength = whole(0);
            else if (key == "byteStride") m.byteStride = whole(0);
            else if (key == "count") m.count = whole(0);
            else if (key == "mode") m.mode = string("");
            else if (key == "filter") m.filter = string("NONE");
        }
        return m;
    }

    void buffer(od::object o, Doc::Buffer& b, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "byteLength") b.byteLength = size(v, "buffer byteLength");
            else if (key == "uri") {
                name(v, b.uri, "buffer uri");
                // Kept apart from the text, so a uri that is present but empty still counts as
                // given.
                b.hasUri = true;
            } else if (key == "extensions") {
                for (auto ext : object(v, "buffer extensions")) {
                    const std::string_view extName = ext.unescaped_key();
                    od::value value = ext.value();
                    od::object m;
                    if ((extName != "EXT_meshopt_compression" && extName != "KHR_meshopt_compression") ||
                        value.get_object().get(m) != simdjson::SUCCESS)
                        continue;
                    for (auto member : m) {
                        const std::string_view k = member.unescaped_key();
                        od::value flag = member.value();
                        bool fallback = false;
                        // Needs a literal true; false or another type leaves the flag alone. Once
                        // set, it is not cleared by a later member.
                        if (k == "fallback" && flag.get_bool().get(fallback) == simdjson::SUCCESS && fallback) b.meshoptFallback = true;
                    }
                }
            }
        }
    }

    // Shared by the material's texture slots. "scale" is read for any of them, and a member that
    // is absent keeps the default of TextureRef.
    void textureRef(od::value& v, Doc::TextureRef& t, const char* what) {
        for (auto field : object(v, what)) {
            const std::string_view key = field.unescaped_key();
            od::value value = field.value();
            if (key == "index") t.index = index(value, what);
            else if (key == "texCoord") t.texCoord = index(value, what);
            else if (key == "scale") t.scale = number(value, what);
        }
    }

    void material(od::object o, Doc::Material& m, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "name") name(v, m.name, "material name");
            else if (key == "pbrMetallicRoughness") {
                for (auto member : object(v, "pbrMetallicRoughness")) {
                    const std::string_view k = member.unescaped_key();
                    od::value value = member.value();
                    // The count is kept beside the values so that a factor of the wrong length can
                    // be recognised later, as with a node's translation.
                    if (k == "baseColorFactor") m.baseColorFactorCount = numbers(value, m.baseColorFactor, "baseColorFactor");
                    else if (k == "baseColorTexture") textureRef(value, m.baseColorTexture, "baseColorTexture");
                    else if (k == "metallicRoughnessTexture") textureRef(value, m.metallicRoughnessTexture, "metallicRoughnessTexture");
                    else if (k == "metallicFactor") m.metallicFactor = number(value, "metallicFactor");
                    else if (k == "roughnessFactor") m.roughnessFactor = number(value, "roughnessFactor");
                }
            } else if (key == "normalTexture") textureRef(v, m.normalTexture, "normalTexture");
            else if (key == "emissiveTexture") textureRef(v, m.emissiveTexture, "emissiveTexture");
            else if (key == "emissiveFactor") m.emissiveFactorCount = numbers(v, m.emissiveFactor, "emissiveFactor");
            else if (key == "alphaMode") m.alphaMode = std::string(text(v, "alphaMode"));
            else if (key == "alphaCutoff") m.alphaCutoff = number(v, "alphaCutoff");
            else if (key == "doubleSided") m.doubleSided = boolean(v, "doubleSided");
            else if (key == "extensions") {
                for (auto ext : object(v, "material extensions")) {
                    // Presence alone switches this on; the value of the extension is not read.
                    if (std::string_view(ext.unescaped_key()) == "KHR_materials_unlit") m.unlit = true;
                }
            }
        }
    }

    void texture(od::object o, Doc::Texture& t, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "source") t.source = index(v, "texture source");
            else if (key == "sampler") t.sampler = index(v, "texture sampler");
        }
    }

    void sampler(od::object o, Doc::Sampler& s, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            // Wrap and filter modes are stored as the plain numbers from the file. index() checks
            // only that they are whole and in range, not that they name a known mode.
            if (key == "wrapS") s.wrapS = index(v, "sampler wrapS");
            else if (key == "wrapT") s.wrapT = index(v, "sampler wrapT");
            else if (key == "minFilter") s.minFilter = index(v, "sampler minFilter");
            else if (key == "magFilter") s.magFilter = index(v, "sampler magFilter");
        }
    }

    void image(od::object o, Doc::Image& m, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "name") name(v, m.name, "image name");
            else if (key == "uri") name(v, m.uri, "image uri");
            else if (key == "mimeType") name(v, m.mimeType, "image mimeType");
            else if (key == "bufferView") m.bufferView = index(v, "image bufferView");
        }
    }

    void skin(od::object o, Doc::Skin& s, std::size_t) {
        for (auto field : o) {
            const std::string_view key = field.unescaped_key();
            od::value v = field.value();
            if (key == "inverseBindMatrices") s.inverseBindMatrices = index(v, "skin inverseBindMatrices");
            else if (key == "joints") indices(v, s.joints, "skin joints");
        }
    }

    Doc& doc_;
    LoadBudget& budget_;
};

// The document's outline, walked without simdjson: where each top-level member's value lies
// and, inside the arrays, where each element ends. Strings are stepped over with their escapes;
// what lies inside the pieces is left to simdjson, which reads every piece in full.
class Outline {
public:
    // Holds a view and copies nothing. The keys, values and runs it hands out point into the
    // caller's text, which must outlive them.
    explicit Outline(std::string_view text) : text_(text) {}

    template <typename OnMember>
    void members(OnMember onMember) {
        space();
        expect('{');
        space();
        if (peek() == '}') return end();
        for (;;) {
            const std::size_t keyStart = at_;
            string();
            // The key keeps its quotes and escapes, exactly as in the file. Pieces relies on this
            // when it writes the key into a new document without quoting it; simdjson undoes the
            // escapes there.
            const std::string_view key = text_.substr(keyStart, at_ - keyStart);
            space();
            expect(':');
            space();
            // The callback must step over the member's value, with value() or runs(), before it
            // returns. Otherwise the next character is not a comma or closing brace and the walk
            // fails.
            onMember(key, *this);
            space();
            if (peek() == ',') {
                ++at_;
                space();
                continue;
            }
            expect('}');
            return end();
        }
    }

    // Gives a zero character at the end of the text, which matches none of the expected signs, so
    // callers can compare without a bounds check of their own.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    // Steps over one value; returns where it lay.
    std::string_view value() {
        const std::size_t start = at_;
        const char first = peek();
        if (first == '"') {
            string();
            return text_.substr(start, at_ - start);
        }
        // A number, true, false or null: it runs to the next separator, and its spelling is not
        // checked here. If nothing stands before the separator, as in "scene":, the value is
        // missing and the walk fails.
        if (first != '{' && first != '[') {
            while (at_ < text_.size() && std::strchr(",}] \n\r\t", text_[at_]) == nullptr) ++at_;
            if (at_ == start) fail();
            return text_.substr(start, at_ - start);
        }
        // A counter instead of recursion, so deep nesting uses no stack. For [{"a":"]"}] it goes
        // 1, 2, then back to 1 and 0; the bracket inside the string does not count because strings
        // are stepped over whole. Braces and brackets share the counter, so which kind closes
        // which is not compared.
        std::size_t depth = 0;
        do {
            if (at_ >= text_.size()) fail();
            const char c = text_[at_];
            if (c == '"') {
                string();
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0) fail();
                --depth;
            }
            ++at_;
        } while (depth > 0);
        return text_.substr(start, at_ - start);
    }

    // The elements of an array, handed over in runs of about `batch` bytes ("a, b, c").
    template <typename OnRun>
    void runs(std::size_t batch, OnRun onRun) {
        expect('[');
        space();
        if (peek() == ']') {
            ++at_;
            return;
        }
        // With a batch of 4, the text [10, 20, 30] gives two runs. "10" is 2 bytes long and stays
        // open, "10, 20" reaches 6 and is handed over, and "30" goes out at the closing bracket.
        // The comma between runs belongs to neither.
        std::size_t runStart = at_;
        for (;;) {
            value();
            const std::size_t elementEnd = at_;
            space();
            const char c = peek();
            if (c != ',' && c != ']') fail();
            // A run closes only at the end of an element, so it can exceed the batch: one buffer
            // with a long embedded uri makes a run as long as itself. That is why the parser's
            // memory follows the largest piece.
            if (c == ']' || elementEnd - runStart >= batch) {
                onRun(text_.substr(runStart, elementEnd - runStart));
                ++at_;
                space();
                if (c == ']') return;
                runStart = at_;
                continue;
            }
            ++at_;
            space();
        }
    }

private:
    [[noreturn]] static void fail() { gltfFail("the glTF JSON is not well formed"); }
    void expect(char c) {
        if (peek() != c) fail();
        ++at_;
    }
    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
    }
    // To the closing quote: the next quote not escaped by an odd run of backslashes before it.
    void string() {
        expect('"');
        const char* const base = text_.data();
        const char* from = base + at_;
        const char* const end = base + text_.size();
        for (;;) {
            const auto* q = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
            if (q == nullptr) fail();
            const char* b = q;
            while (b > from && b[-1] == '\\') --b;
            // An even number of backslashes means they escape each other and the quote is real. In
            // "a\"b" the first quote found has one before it and is passed over; in "a\\" it has
            // two and ends the string.
            if ((q - b) % 2 == 0) {
                at_ = static_cast<std::size_t>(q - base) + 1;
                return;
            }
            from = q + 1;
        }
    }
    void end() {
        space();
        if (at_ != text_.size() && text_.find_first_not_of(" \n\r\t", at_) != std::string_view::npos) fail();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// One small document {"key": value} for simdjson, copied into a reused padded buffer: the
// parser's memory follows the largest piece, never the whole file.
class Pieces {
public:
    // One Reader serves all pieces and holds references to the document and budget, so both must
    // outlive this object.
    Pieces(Doc& doc, LoadBudget& budget) : budget_(budget), reader_(doc, budget) {}

    void read(std::string_view key, std::string_view before, std::string_view value, std::string_view after) {
        // The fixed ones are the opening brace, the colon and the closing brace. The key "scene"
        // with value 0 makes {"scene":0}, which is 1 + 7 + 1 + 1 + 1 = 11 bytes.
        const std::size_t length = 1 + key.size() + 1 + before.size() + value.size() + after.size() + 1;
        if (buffer_.size() < length + simdjson::SIMDJSON_PADDING) {
            // Booked as the buffers grow: they are reused for every piece.
            budget_.charge(length + simdjson::SIMDJSON_PADDING - buffer_.size(), kParserBytesPerJsonByte, "the file's JSON");
            // The buffer only grows, and just the difference is booked: going from 1000 to 1500
            // bytes books 500 bytes at the parser's rate. A smaller piece that follows costs
            // nothing more.
            buffer_.resize(length + simdjson::SIMDJSON_PADDING);
        }
        std::size_t at = 0;
        auto put = [&](std::string_view part) {
            std::memcpy(buffer_.data() + at, part.data(), part.size());
            at += part.size();
        };
        put("{");
        put(key);
        put(":");
        put(before);
        put(value);
        put(after);
        put("}");
        // simdjson may read past the end of its input by up to this many bytes. Blanking them also
        // hides what a longer, earlier piece left behind.
        std::memset(buffer_.data() + at, ' ', simdjson::SIMDJSON_PADDING);
        // Starting a new piece reuses the parser and overwrites the buffer, so views from the
        // previous piece become invalid. `doc` has to stay alive until root() returns, since the
        // values are read from it on demand.
        od::document doc = parser_.iterate(simdjson::padded_string_view(buffer_.data(), at, buffer_.size()));
        od::object root;
        if (doc.get_object().get(root) != simdjson::SUCCESS) gltfFail("the glTF JSON is not an object");
        reader_.root(root);
    }

private:
    LoadBudget& budget_;
    Reader reader_;
    od::parser parser_;
    std::vector<char> buffer_;
};

// Top-level arrays are read in runs of elements of about this many bytes.
constexpr std::size_t kRunBytes = std::size_t{1} << 20;

}  // namespace

// Appends to `document`, so it should be empty on entry: elements already there would shift the
// positions that the file's indices count on. If this throws, the document may be partly filled.
void GltfJsonReader::read(std::string_view json, GltfDocument& document, LoadBudget& budget) {
    if (json.size() > UINT32_MAX) gltfFail("the glTF JSON is larger than 4 GB");
    // The parser's buffers for the largest piece: one run of elements, or a whole member
    // that is not an array (an "asset" or "extensions" object).
    Pieces pieces(document, budget);
    // simdjson reports many errors only when a value is reached, so the whole walk lies inside the
    // try. A GltfError from the parts is not a simdjson_error and passes through with its own text
    // and kind.
    try {
        Outline outline(json);
        outline.members([&](std::string_view key, Outline& at) {
            if (at.peek() == '[') {
                bool any = false;
                at.runs(kRunBytes, [&](std::string_view run) {
                    pieces.read(key, "[", run, "]");
                    any = true;
                });
                // runs() makes no call for an empty array, so it is passed on here once. That way
                // a member of the wrong type is still noticed: "scene":[] fails as not a number,
                // just as "scene":[1] does.
                if (!any) pieces.read(key, "[", "", "]");
            } else {
                const std::string_view value = at.value();
                pieces.read(key, "", value, "");
            }
        });
    } catch (const simdjson::simdjson_error& e) {
        gltfFail(std::string("the glTF JSON cannot be read: ") + e.what());
    }
}

}  // namespace engine::assets

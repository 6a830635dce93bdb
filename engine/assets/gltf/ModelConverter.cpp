/*
 * Turns a parsed glTF document and its images into the engine's ModelData. One ConverterImpl does
 * a single conversion: textures come before materials and materials before meshes, because the
 * later steps check indices against what the earlier ones produced. The node tree is then
 * validated, marked for meshes below and walked from the scene's roots; meshes are converted when
 * a node first needs them, and names are settled once the nodes exist. Problems that still leave a
 * usable model become warnings, the others throw, and node storage is charged to the budget before
 * it grows.
 */
#include "engine/assets/gltf/ModelConverter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

// glm/gtx needs GLM_ENABLE_EXPERIMENTAL, which pv_core defines for every module.
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include "engine/assets/gltf/AccessorReader.h"
#include "engine/assets/gltf/GltfDocument.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

// Extensions that change what a file means and that this loader understands.
const std::set<std::string> kSupportedRequired = {
    "KHR_draco_mesh_compression", "EXT_meshopt_compression", "KHR_meshopt_compression",
    "KHR_mesh_quantization",      "EXT_mesh_gpu_instancing",
};

// These two names only keep an extension out of the "ignored" warning: lights help decide which
// nodes are kept, and the unlit flag is carried into the material.
constexpr const char* kLights = "KHR_lights_punctual";
constexpr const char* kUnlit = "KHR_materials_unlit";

// The noreturn mark lets the code after a failed check rely on the checked condition without an
// else branch.
[[noreturn]] void fail(const std::string& text) { gltfFail(text); }

// Runs a read whose failure is worth naming where it happened ("mesh 2 primitive 0: ...").
template <typename F>
void within(const std::string& where, F read) {
    try {
        read();
    } catch (const GltfError& e) {
        // The new error keeps the old kind, so a handler that branches on the kind is not affected
        // by the added place. Exceptions of other types pass through untouched.
        throw GltfError(where + ": " + e.what(), e.kind());
    }
}

// Doubles as the test for "absent": a negative index such as -1 is out of range, and so is index 0
// of an empty list.
bool inRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// The conversion's working state for one model.
class ConverterImpl {
public:
    // The document, options, budget and warnings are held by reference and must outlive the
    // converter; only the images are taken over.
    ConverterImpl(const GltfDocument& gltf, std::vector<std::shared_ptr<ImageData>> images, const LoadOptions& options, LoadBudget& budget,
                  std::vector<std::string>& warnings)
        : gltf_(gltf), options_(options), budget_(budget), warnings_(warnings), reader_(gltf, &budget) {
        // The order is kept, so a texture's source index in the file is also its index into
        // model_.images.
        model_.images.assign(std::make_move_iterator(images.begin()), std::make_move_iterator(images.end()));
    }

    // To be called once, as the model is moved out at the end. checkTree has to come before
    // markMeshesBelow and addSubtree: addSubtree uses node and mesh indices unchecked and would
    // never finish on a cycle.
    ModelData run() {
        checkRequiredExtensions();
        convertTextures();
        convertMaterials();
        const std::vector<int> sceneRoots = chooseScene();
        checkTree(sceneRoots);
        markMeshesBelow();
        for (int root : sceneRoots) {
            // A dropped root takes its whole subtree with it, so model_.roots can be shorter than
            // the scene's own list.
            if (kept(root)) model_.roots.push_back(addSubtree(root));
        }
        // Names wait until the last node exists, because a name given by the file wins over a
        // derived one even if its node comes later.
        assignNames();
        return std::move(model_);
    }

private:
    // A required extension that is not supported stops the load, while unsupported optional ones
    // are gathered into a single warning.
    void checkRequiredExtensions() {
        for (const std::string& ext : gltf_.extensionsRequired) {
            if (!kSupportedRequired.count(ext)) fail("the model needs the extension " + ext + ", which this app cannot read");
        }
        std::string ignored;
        for (const std::string& ext : gltf_.extensionsUsed) {
            if (!kSupportedRequired.count(ext) && ext != kLights && ext != kUnlit) ignored += (ignored.empty() ? "" : ", ") + ext;
        }
        if (!ignored.empty()) warnings_.push_back("ignored optional extensions: " + ignored);
    }

    // Adds one output for each glTF texture, even a broken one, so that texture indices in
    // materials carry over unchanged.
    void convertTextures() {
        for (const GltfDocument::Texture& texture : gltf_.textures) {
            TextureData out;
            // A source outside the image list becomes -1, meaning no image, and does not fail the
            // load.
            out.image = inRange(texture.source, model_.images.size()) ? texture.source : -1;
            // Without a valid sampler the wrap and filter settings keep the defaults of
            // TextureData.
            if (inRange(texture.sampler, gltf_.samplers.size())) {
                const GltfDocument::Sampler& s = gltf_.samplers[static_cast<std::size_t>(texture.sampler)];
                out.wrapS = s.wrapS;
                out.wrapT = s.wrapT;
                out.minFilter = s.minFilter;
                out.magFilter = s.magFilter;
            }
            model_.textures.push_back(out);
        }
    }

    // Keeps the file's order and count, so convertPrimitive can store a glTF material index as it
    // is.
    void convertMaterials() {
        for (const GltfDocument::Material& material : gltf_.materials) {
            MaterialData out;
            out.name = material.name;
            const auto& pbr = material;
            // Taken only when the file gave exactly four numbers; with another count the default
            // of MaterialData stays. The emissive factor below follows the same rule with three.
            if (pbr.baseColorFactorCount == 4) {
                out.baseColorFactor = glm::vec4(static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                                                static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3]));
            }
            // Needs convertTextures to have run, since the range check uses the converted list. A
            // reference to a missing texture becomes -1.
            auto texture = [this](int index) { return inRange(index, model_.textures.size()) ? index : -1; };
            out.baseColorTexture = texture(pbr.baseColorTexture.index);
            out.baseColorTexCoord = pbr.baseColorTexture.texCoord;
            out.metallicRoughnessTexture = texture(pbr.metallicRoughnessTexture.index);
            out.normalTexture = texture(material.normalTexture.index);
            out.normalScale = static_cast<float>(material.normalTexture.scale);
            out.emissiveTexture = texture(material.emissiveTexture.index);
            out.unlit = material.unlit;
            out.metallicFactor = static_cast<float>(pbr.metallicFactor);
            out.roughnessFactor = static_cast<float>(pbr.roughnessFactor);
            if (material.emissiveFactorCount == 3) {
                out.emissiveFactor = glm::vec3(static_cast<float>(material.emissiveFactor[0]), static_cast<float>(material.emissiveFactor[1]),
                                               static_cast<float>(material.emissiveFactor[2]));
            }
            // The match is exact, so an empty or unknown mode counts as opaque.
            out.alphaMode = material.alphaMode == "BLEND"  ? MaterialData::AlphaMode::Blend
                            : material.alphaMode == "MASK" ? MaterialData::AlphaMode::Mask
                                                           : MaterialData::AlphaMode::Opaque;
            out.alphaCutoff = static_cast<float>(material.alphaCutoff);
            out.doubleSided = material.doubleSided;
            model_.materials.push_back(out);
        }
    }

    // Returns the root nodes of the scene to convert. A scene asked for by number must exist; a
    // negative number leaves the choice to the file.
    std::vector<int> chooseScene() {
        int scene = options_.scene;
        if (scene >= 0 && !inRange(scene, gltf_.scenes.size())) {
            fail("the model has no scene " + std::to_string(scene));
        }
        // The file's default scene is used if it exists, otherwise scene 0. With two scenes and a
        // default of 7 the result is scene 0; with no scenes it stays -1 and the roots are worked
        // out below.
        if (scene < 0) scene = inRange(gltf_.defaultScene, gltf_.scenes.size()) ? gltf_.defaultScene : (gltf_.scenes.empty() ? -1 : 0);
        if (scene >= 0) {
            model_.sceneIndex = scene;
            model_.sceneName = gltf_.scenes[static_cast<std::size_t>(scene)].name;
            return gltf_.scenes[static_cast<std::size_t>(scene)].nodes;
        }
        // No scene at all: every node without a parent is a root, in file order.
        std::vector<bool> isChild(gltf_.nodes.size(), false);
        // checkTree runs only after this function, so child indices are still unchecked here and
        // those out of range are skipped.
        for (const auto& node : gltf_.nodes) {
            for (int c : node.children) {
                if (inRange(c, isChild.size())) isChild[static_cast<std::size_t>(c)] = true;
            }
        }
        std::vector<int> roots;
        // Nodes that form a loop all count as children, so none of them becomes a root here.
        for (std::size_t i = 0; i < isChild.size(); ++i) {
            if (!isChild[i]) roots.push_back(static_cast<int>(i));
        }
        return roots;
    }

    // A valid tree: every index exists, no node is reached twice (no cycles, one parent each).
    void checkTree(const std::vector<int>& roots) {
        // Shared by all roots, so a root listed twice, or one that also sits below another root,
        // fails as well.
        std::vector<bool> seen(gltf_.nodes.size(), false);
        // An explicit stack keeps a very deep tree from exhausting the call stack.
        std::vector<int> stack;
        for (int root : roots) {
            if (!inRange(root, gltf_.nodes.size())) fail("the scene lists node " + std::to_string(root) + ", which does not exist");
            stack.push_back(root);
            while (!stack.empty()) {
                const int n = stack.back();
                stack.pop_back();
                // Testing when a node is taken off the stack is what ends a cycle: with 0 -> 1 ->
                // 0, node 0 comes off a second time and fails.
                if (seen[static_cast<std::size_t>(n)]) fail("node " + std::to_string(n) + " appears twice in the node tree");
                seen[static_cast<std::size_t>(n)] = true;
                const GltfDocument::Node& node = gltf_.nodes[static_cast<std::size_t>(n)];
                // A negative mesh means none. Later code tests only the sign before it indexes the
                // meshes, so it depends on this check.
                if (node.mesh >= 0 && !inRange(node.mesh, gltf_.meshes.size())) {
                    fail("node " + std::to_string(n) + " refers to mesh " + std::to_string(node.mesh) + ", which does not exist");
                }
                for (int c : node.children) {
                    if (!inRange(c, gltf_.nodes.size())) fail("node " + std::to_string(n) + " has a child that does not exist");
                    stack.push_back(c);
                }
            }
        }
    }

    // meshBelow_[n]: node n or a node under it carries a mesh (bottom-up, without recursion).
    void markMeshesBelow() {
        meshBelow_.assign(gltf_.nodes.size(), false);
        std::vector<int> parent(gltf_.nodes.size(), -1);
        for (std::size_t i = 0; i < gltf_.nodes.size(); ++i) {
            for (int c : gltf_.nodes[i].children) {
                // The range check matters because nodes outside the chosen scene were not visited
                // by checkTree.
                if (inRange(c, parent.size())) parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < gltf_.nodes.size(); ++i) {
            if (gltf_.nodes[i].mesh < 0) continue;
            // Walk up until an already marked ancestor; the step bound stops a malformed loop.
            std::size_t steps = 0;
            // Stopping at a marked node keeps the work linear, as its ancestors were marked
            // before. With 0 -> 1 -> 2 and meshes on 1 and 2, node 1 marks itself and 0; node 2
            // then marks itself and stops at 1.
            for (int n = static_cast<int>(i); n >= 0 && !meshBelow_[static_cast<std::size_t>(n)] && steps <= gltf_.nodes.size();
                 n = parent[static_cast<std::size_t>(n)], ++steps) {
                meshBelow_[static_cast<std::size_t>(n)] = true;
            }
        }
    }

    // A camera or a light with no mesh below is scene furniture, not a part of the model.
    bool kept(int n) const {
        const GltfDocument::Node& node = gltf_.nodes[static_cast<std::size_t>(n)];
        const bool furniture = node.camera >= 0 || node.light;
        // Needs markMeshesBelow to have run. A node that is neither a camera nor a light is kept
        // even when nothing below it has a mesh.
        return !furniture || meshBelow_[static_cast<std::size_t>(n)];
    }

    // Fills the matrix, its separate parts, the shear flag and the mirror sign from either form
    // glTF allows. addSubtree uses the full result; gltfWorldMatrices needs only the matrix.
    void setTransform(const GltfDocument::Node& node, int index, NodeData& out) const {
        if (node.matrix >= 0) {
            const auto& matrix = gltf_.matrices[static_cast<std::size_t>(node.matrix)];
            // glTF and glm both store matrices column by column, so the sixteen numbers are copied
            // in order.
            for (int i = 0; i < 16; ++i) glm::value_ptr(out.matrix)[i] = static_cast<float>(matrix[static_cast<std::size_t>(i)]);
            glm::vec3 skew;
            glm::vec4 perspective;
            // The split fails for a matrix that cannot be inverted, for example one with a zero
            // scale on an axis. The parts are then placeholders with only the translation taken
            // over, and out.matrix alone holds the real transform.
            if (!glm::decompose(out.matrix, out.scale, out.rotation, out.translation, skew, perspective)) {
                out.hasShear = true;
                out.translation = glm::vec3(out.matrix[3]);
                out.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
                out.scale = glm::vec3(1.0f);
            } else {
                out.rotation = glm::normalize(out.rotation);
                // decompose also succeeds on a sheared matrix and returns the skew separately.
                // Rebuilding from the three parts and comparing shows whether they describe the
                // matrix on their own.
                const glm::mat4 back = glm::translate(glm::mat4(1.0f), out.translation) * glm::mat4_cast(out.rotation) *
                                       glm::scale(glm::mat4(1.0f), out.scale);
                float worst = 0.0f;
                // Starts above zero so that the tolerance below cannot become zero.
                float largest = 1e-6f;
                for (int c = 0; c < 4; ++c) {
                    for (int r = 0; r < 4; ++r) {
                        worst = std::max(worst, std::abs(back[c][r] - out.matrix[c][r]));
                        largest = std::max(largest, std::abs(out.matrix[c][r]));
                    }
                }
                // The tolerance is relative to the largest entry, translation included: a largest
                // entry of 1 allows a difference of 0.0001, and one of 100 allows 0.01.
                out.hasShear = worst > 1e-4f * largest;
            }
        } else {
            // A part is either absent, with count 0, or complete. A nonzero matrixCount in this
            // branch means numbers were given for a matrix but the node has no stored one.
            if ((node.translationCount != 0 && node.translationCount != 3) || (node.rotationCount != 0 && node.rotationCount != 4) ||
                (node.scaleCount != 0 && node.scaleCount != 3) || node.matrixCount != 0) {
                fail("node " + std::to_string(index) + " has a malformed transform");
            }
            if (node.translationCount != 0) {
                out.translation = glm::vec3(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                                            static_cast<float>(node.translation[2]));
            }
            if (node.rotationCount != 0) {
                // glTF stores x, y, z, w; glm::quat's constructor takes w first.
                out.rotation = glm::normalize(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                                        static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
            }
            if (node.scaleCount != 0) {
                out.scale = glm::vec3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]), static_cast<float>(node.scale[2]));
            }
            // Scale acts first, then rotation, then translation: with scale 2 and translation (5,
            // 0, 0), the point (1, 0, 0) lands on (7, 0, 0). Absent parts have kept their NodeData
            // defaults.
            out.matrix = glm::translate(glm::mat4(1.0f), out.translation) * glm::mat4_cast(out.rotation) *
                         glm::scale(glm::mat4(1.0f), out.scale);
        }
        // A negative determinant means the transform mirrors and so flips triangle winding. Scale
        // (-1, 1, 1) gives -1, while (-1, -1, 1) is a half turn and gives 1; a zero determinant
        // counts as 1.
        out.determinantSign = glm::determinant(glm::mat3(out.matrix)) < 0.0f ? -1 : 1;
    }

    // Adds the subtree of glTF node `root` depth first; returns the index of its first node.
    int addSubtree(int root) {
        // A node waiting to be added. gltfNode indexes the file's nodes, parent the ModelData node
        // already added for its parent, or -1 for a root.
        struct Pending {
            int gltfNode;
            int parent;
        };
        std::vector<Pending> stack{{root, -1}};
        int first = -1;
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            const GltfDocument::Node& node = gltf_.nodes[static_cast<std::size_t>(p.gltfNode)];
            budget_.charge(1, LoadBudget::kNodeCost, "node " + std::to_string(p.gltfNode));
            const int index = static_cast<int>(model_.nodes.size());
            model_.nodes.emplace_back();
            // derived_ runs parallel to model_.nodes, so whatever adds a node must add an entry
            // here too. Only the node's own name counts as given by the file; a name borrowed from
            // the mesh is derived.
            derived_.push_back(node.name.empty());
            {
                // This reference is good only until model_.nodes grows again, so its scope ends
                // before addInstances can add nodes.
                NodeData& out = model_.nodes.back();
                out.sourceName = node.name;
                out.sourceIndex = p.gltfNode;
                out.parent = p.parent;
                setTransform(node, p.gltfNode, out);
                // The parent was added earlier, so its sign is final. Two mirroring levels cancel
                // out: -1 times -1 is 1.
                out.worldDeterminantSign =
                    out.determinantSign * (p.parent >= 0 ? model_.nodes[static_cast<std::size_t>(p.parent)].worldDeterminantSign : 1);
                out.name = node.name;
                // Must follow setTransform and the sign above, because poseSkinned replaces the
                // node's transform and both signs.
                if (node.mesh >= 0) out.mesh = skinned(node) ? poseSkinned(node, out) : meshIndex(node.mesh);
                // Falls back from the node's name to the mesh's, and then to the file index, such
                // as "Node 5". assignNames sorts out clashes later.
                if (out.name.empty() && node.mesh >= 0) out.name = gltf_.meshes[static_cast<std::size_t>(node.mesh)].name;
                if (out.name.empty()) out.name = "Node " + std::to_string(p.gltfNode);
            }
            if (p.parent >= 0) model_.nodes[static_cast<std::size_t>(p.parent)].children.push_back(index);
            if (first < 0) first = index;
            // Comes after the node has its mesh, name and world sign, which the instances copy.
            // They are added at once and so precede the node's own children in its child list.
            if (node.mesh >= 0 && node.instancing >= 0) addInstances(node, p.gltfNode, index);
            // Reverse push so that children come off the stack in file order.
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
                if (kept(*it)) stack.push_back({*it, index});
            }
        }
        return first;
    }

    // EXT_mesh_gpu_instancing: each instance becomes a child carrying the node's mesh.
    void addInstances(const GltfDocument::Node& node, int gltfIndex, int index) {
        // The mesh is converted once and shared by the instances; what differs between them is the
        // transform and the name.
        const GltfDocument::Instancing& ext = gltf_.instancing[static_cast<std::size_t>(node.instancing)];
        if (!ext.hasAttributes) return;
        std::vector<float> t;
        std::vector<float> r;
        std::vector<float> s;
        // -1 means no attribute has been read yet. The first one present sets the count, and the
        // others must agree with it.
        long long count = -1;
        auto readAttribute = [&](int accessor, int components, std::vector<float>& out) {
            if (accessor < 0) return;
            within("node " + std::to_string(gltfIndex) + " instancing", [&] { reader_.readFloats(accessor, components, out); });
            // Twelve translation floats make 4 instances, so a rotation attribute then has to hold
            // 16 floats.
            const long long n = static_cast<long long>(out.size()) / components;
            if (count >= 0 && n != count) fail("node " + std::to_string(gltfIndex) + " instancing: attribute counts differ");
            count = n;
        };
        readAttribute(ext.translation, 3, t);
        readAttribute(ext.rotation, 4, r);
        readAttribute(ext.scale, 3, s);
        // Without instance data the node keeps its mesh and stays an ordinary node.
        if (count <= 0) return;
        // Charged as one group before the reserves below, so a huge count is put to the budget
        // before memory is taken for it.
        budget_.charge(static_cast<std::uint64_t>(count), LoadBudget::kNodeCost,
                       "node " + std::to_string(gltfIndex) + " (" + std::to_string(count) + " instances)");
        model_.nodes.reserve(model_.nodes.size() + static_cast<std::size_t>(count));
        derived_.reserve(derived_.size() + static_cast<std::size_t>(count));
        model_.nodes[static_cast<std::size_t>(index)].children.reserve(static_cast<std::size_t>(count));
        const int mesh = model_.nodes[static_cast<std::size_t>(index)].mesh;
        // The mesh passes from the node to its instances; left here as well, it would be drawn one
        // time too many.
        model_.nodes[static_cast<std::size_t>(index)].mesh = -1;
        const std::string base = node.name;
        for (long long i = 0; i < count; ++i) {
            NodeData instance;
            const std::size_t u = static_cast<std::size_t>(i);
            // An attribute the file leaves out stays empty, and the NodeData default then holds
            // for the whole group.
            if (!t.empty()) instance.translation = glm::vec3(t[u * 3], t[u * 3 + 1], t[u * 3 + 2]);
            // The accessor holds x, y, z, w while the constructor wants w first: instance 2 reads
            // floats 8 to 11 and passes number 11 first.
            if (!r.empty()) instance.rotation = glm::normalize(glm::quat(r[u * 4 + 3], r[u * 4], r[u * 4 + 1], r[u * 4 + 2]));
            if (!s.empty()) instance.scale = glm::vec3(s[u * 3], s[u * 3 + 1], s[u * 3 + 2]);
            instance.matrix = glm::translate(glm::mat4(1.0f), instance.translation) * glm::mat4_cast(instance.rotation) *
                              glm::scale(glm::mat4(1.0f), instance.scale);
            instance.determinantSign = glm::determinant(glm::mat3(instance.matrix)) < 0.0f ? -1 : 1;
            instance.worldDeterminantSign = instance.determinantSign * model_.nodes[static_cast<std::size_t>(index)].worldDeterminantSign;
            instance.mesh = mesh;
            instance.parent = index;
            // Instances share the source index of the node they came from, so sourceIndex does not
            // identify a single ModelData node.
            instance.sourceIndex = gltfIndex;
            // Numbered from 1: the instances of "Bolt" are "Bolt 1", "Bolt 2" and so on. They
            // count as derived, so they give way to names from the file.
            instance.name = model_.nodes[static_cast<std::size_t>(index)].name + " " + std::to_string(i + 1);
            model_.nodes[static_cast<std::size_t>(index)].children.push_back(static_cast<int>(model_.nodes.size()));
            model_.nodes.push_back(std::move(instance));
            derived_.push_back(true);
        }
    }

    // Nodes named by the file keep their names; derived names get " (2)", " (3)", ... on a clash:
    // the first k from 2 whose candidate is free. Names only ever join `used`, so every k below
    // the one a base name last took is still taken: the search for that base resumes there,
    // which keeps 20,000 parts of one name near-linear and gives the same names as counting from 2.
    void assignNames() {
        std::unordered_set<std::string> used;
        used.reserve(model_.nodes.size() * 2);
        // Names from the file go in first, whatever their position, so no derived name can take
        // one. Two nodes with the same file name both keep it.
        for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
            if (!derived_[i]) used.insert(model_.nodes[i].name);
        }
        std::unordered_map<std::string, int> nextSuffix;
        for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
            if (!derived_[i]) continue;
            std::string& name = model_.nodes[i].name;
            if (used.count(name)) {
                // k refers to the entry in the map, so its final value is remembered for the next
                // node with this name. Three derived "Bolt" nodes become "Bolt", "Bolt (2)" and
                // "Bolt (3)"; if the file already names a node "Bolt (2)", they become "Bolt",
                // "Bolt (3)" and "Bolt (4)".
                int& k = nextSuffix.try_emplace(name, 2).first->second;
                for (;; ++k) {
                    std::string candidate = name + " (" + std::to_string(k) + ")";
                    if (!used.count(candidate)) {
                        name = std::move(candidate);
                        // The break skips the loop's own increment, so the suffix just used is
                        // stepped over here.
                        ++k;
                        break;
                    }
                }
            }
            used.insert(name);
        }
    }

    // Converts a mesh on first use and returns the same index for later nodes that share it. Posed
    // meshes are kept apart in skinnedMeshes_, because their vertices differ.
    int meshIndex(int gltfMesh) {
        const auto it = meshMap_.find(gltfMesh);
        if (it != meshMap_.end()) return it->second;
        model_.meshes.push_back(convertMesh(gltfMesh));
        const int index = static_cast<int>(model_.meshes.size() - 1);
        meshMap_.emplace(gltfMesh, index);
        return index;
    }

    // A skinned mesh on a node of its own (no children, no instances) is drawn in its rest pose.
    bool skinned(const GltfDocument::Node& node) const {
        // poseSkinned replaces the node's transform, which would also move children or instances.
        // Such nodes, and those with an invalid skin index, take the plain path through meshIndex.
        return inRange(node.skin, gltf_.skins.size()) && node.children.empty() && node.instancing < 0;
    }

    // Skins: animations are not loaded, so a skinned mesh shows its rest pose, every vertex
    // moved by its joints as the file's node tree places them. glTF ignores a skinned node's own
    // transform; the node gets the inverse of its parent's, which puts the posed mesh where its
    // joints stand. Returns the posed mesh (one per mesh and skin).
    int poseSkinned(const GltfDocument::Node& node, NodeData& out) {
        // The parent's whole chain is already in model_.nodes, since addSubtree adds parents
        // before children.
        const glm::mat4 parentWorld = out.parent >= 0 ? model_.worldMatrix(out.parent) : glm::mat4(1.0f);
        // Multiplied by the parent's placement this gives the identity, so the posed vertices stay
        // where the joints put them. A parent moved by (5, 0, 0) gives this node (-5, 0, 0).
        out.matrix = glm::inverse(parentWorld);
        glm::vec3 skew;
        glm::vec4 perspective;
        out.hasShear = !glm::decompose(out.matrix, out.scale, out.rotation, out.translation, skew, perspective);
        out.rotation = glm::normalize(out.rotation);
        out.determinantSign = glm::determinant(glm::mat3(out.matrix)) < 0.0f ? -1 : 1;
        out.worldDeterminantSign = 1;  // its world placement is now none at all
        const auto key = std::make_pair(node.mesh, node.skin);
        // Looked up only after the transform is set: nodes that share a posed mesh can have
        // different parents and need their own inverse.
        if (const auto it = skinnedMeshes_.find(key); it != skinnedMeshes_.end()) return it->second;
        const GltfDocument::Skin& skin = gltf_.skins[static_cast<std::size_t>(node.skin)];
        std::vector<float> inverseBind;
        if (skin.inverseBindMatrices >= 0) {
            within("skin " + std::to_string(node.skin), [&] { reader_.readFloats(skin.inverseBindMatrices, 16, inverseBind); });
        }
        const std::vector<glm::mat4>& world = gltfWorldMatrices();
        std::vector<glm::mat4> joints;
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int joint = skin.joints[j];
            // Joints are listed by the skin, not by the node tree, so checkTree has not tested
            // them.
            if (!inRange(joint, gltf_.nodes.size())) fail("skin " + std::to_string(node.skin) + " names a joint that does not exist");
            glm::mat4 ibm(1.0f);
            // Used only if all sixteen floats of the joint are there: joint 2 reads floats 32 to
            // 47 and needs a size of at least 48. Otherwise the identity stays.
            if (inverseBind.size() >= (j + 1) * 16) ibm = glm::make_mat4(inverseBind.data() + j * 16);
            // Read from right to left: the inverse bind matrix takes a vertex into the joint's own
            // space, then the joint's placement takes it into the scene.
            joints.push_back(world[static_cast<std::size_t>(joint)] * ibm);
        }
        model_.meshes.push_back(convertMesh(node.mesh, &joints));
        const int index = static_cast<int>(model_.meshes.size() - 1);
        skinnedMeshes_.emplace(key, index);
        return index;
    }

    // Every glTF node's placement in the scene, from the file's own tree (joints need not be
    // part of the chosen scene). Cycles were ruled out by checkTree for the scene's nodes; a
    // node outside it stops at the node count.
    const std::vector<glm::mat4>& gltfWorldMatrices() {
        // Built when the first skin needs it and then reused; an empty vector means not built yet.
        if (!gltfWorld_.empty()) return gltfWorld_;
        const std::size_t n = gltf_.nodes.size();
        std::vector<int> parent(n, -1);
        for (std::size_t i = 0; i < n; ++i)
            for (int c : gltf_.nodes[i].children)
                if (inRange(c, n)) parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
        gltfWorld_.assign(n, glm::mat4(1.0f));
        for (std::size_t i = 0; i < n; ++i) {
            glm::mat4 m(1.0f);
            std::size_t steps = 0;
            // Climbs from the node to its root, putting each parent's matrix on the left. With 0
            // -> 1 -> 2, node 2 ends up as M0 * M1 * M2.
            for (int k = static_cast<int>(i); k >= 0 && steps <= n; k = parent[static_cast<std::size_t>(k)], ++steps) {
                NodeData local;
                // Works from the file's transforms, not from model_.nodes, where poseSkinned has
                // changed some. Nodes outside the scene are read too, so a malformed transform
                // there fails the load once a skin is posed.
                setTransform(gltf_.nodes[static_cast<std::size_t>(k)], k, local);
                m = local.matrix * m;
            }
            gltfWorld_[i] = m;
        }
        return gltfWorld_;
    }

    // A null `joints` gives the mesh as stored, otherwise its vertices are posed. Primitives that
    // cannot be drawn are left out, so the result can have fewer than the file, or none.
    std::shared_ptr<const MeshData> convertMesh(int m, const std::vector<glm::mat4>* joints = nullptr) {
        const GltfDocument::Mesh& mesh = gltf_.meshes[static_cast<std::size_t>(m)];
        auto out = std::make_shared<MeshData>();
        out->name = mesh.name;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const std::string where = "mesh " + std::to_string(m) + " primitive " + std::to_string(p);
            PrimitiveData prim;
            if (convertPrimitive(mesh.primitives[p], where, joints, prim)) {
                // The bounds are read before prim is moved into the list.
                out->bounds.encapsulate(prim.bounds);
                out->primitives.push_back(std::move(prim));
            }
        }
        return out;
    }

    // Returns false, with a warning, for a primitive that is left out, and throws when its data
    // contradict each other. On success `out` is a plain triangle list with normals, whatever form
    // the file used.
    bool convertPrimitive(const GltfDocument::Primitive& primitive, const std::string& where, const std::vector<glm::mat4>* joints,
                          PrimitiveData& out) {
        const int mode = primitive.mode;
        // Works as a range test because the point and line modes have consecutive numbers in glTF.
        if (mode >= GltfDocument::kPoints && mode <= GltfDocument::kLineStrip) {
            warnings_.push_back(where + ": points and lines are not drawn");
            return false;
        }
        if (mode != GltfDocument::kTriangles && mode != GltfDocument::kTriangleStrip && mode != GltfDocument::kTriangleFan) {
            fail(where + " has an unknown mode " + std::to_string(mode));
        }
        const int position = primitive.attribute("POSITION");
        if (position < 0) {
            warnings_.push_back(where + " has no positions and is left out");
            return false;
        }
        within(where, [&] { reader_.readVec3(position, out.positions); });
        // Sets the length that the other vertex attributes have to match.
        const std::size_t vertexCount = out.positions.size();
        const int normal = primitive.attribute("NORMAL");
        if (normal >= 0) {
            within(where, [&] { reader_.readVec3(normal, out.normals); });
            if (out.normals.size() != vertexCount) fail(where + " has a different number of normals than positions");
        }
        // Done before missing normals are generated and the bounds are taken, so both follow the
        // posed positions.
        if (joints) pose(primitive, where, *joints, out);
        const int uv = primitive.attribute("TEXCOORD_0");
        if (uv >= 0) {
            within(where, [&] { reader_.readVec2(uv, out.uv0); });
            if (out.uv0.size() != vertexCount) fail(where + " has a different number of texture coordinates than positions");
        }

        const int color = primitive.attribute("COLOR_0");
        // The accessor's type is looked up directly on the next line, so the index has to be
        // checked first.
        if (color >= 0 && inRange(color, gltf_.accessors.size())) {
            const bool rgb = gltf_.accessors[static_cast<std::size_t>(color)].type == GltfDocument::ElementType::Vec3;
            std::vector<float> values;
            within(where, [&] { reader_.readFloats(color, rgb ? 3 : 4, values); });
            const std::size_t n = rgb ? 3 : 4;
            if (values.size() != vertexCount * n) fail(where + " has a different number of colours than positions");
            budget_.charge(vertexCount, sizeof(glm::vec4), where + " colours");
            out.colors.resize(vertexCount);
            // Colours without alpha become opaque. For vertex 2, a three-part colour reads values
            // 6 to 8 and a four-part one 8 to 11.
            for (std::size_t i = 0; i < vertexCount; ++i)
                out.colors[i] = glm::vec4(values[i * n], values[i * n + 1], values[i * n + 2], rgb ? 1.0f : values[i * n + 3]);
        }
        const int tangent = primitive.attribute("TANGENT");
        // Tangents are kept only with normals from the file. The flat path of generateNormals
        // rebuilds the vertex arrays without tangents and relies on there being none.
        if (tangent >= 0 && !out.normals.empty()) {
            std::vector<float> values;
            within(where, [&] { reader_.readFloats(tangent, 4, values); });
            if (values.size() != vertexCount * 4) fail(where + " has a different number of tangents than positions");
            budget_.charge(vertexCount, sizeof(glm::vec4), where + " tangents");
            out.tangents.resize(vertexCount);
            for (std::size_t i = 0; i < vertexCount; ++i)
                out.tangents[i] = glm::vec4(values[i * 4], values[i * 4 + 1], values[i * 4 + 2], values[i * 4 + 3]);
        }

        std::vector<std::uint32_t> indices;
        if (primitive.indices >= 0) {
            within(where, [&] { reader_.readIndices(primitive.indices, indices); });
            // toTriangleList and generateNormals use these indices without further checks, so a
            // bad one has to be caught here.
            for (std::uint32_t i : indices) {
                if (i >= vertexCount) fail(where + " has an index (" + std::to_string(i) + ") past its last vertex");
            }
        } else {
            // Without indices the vertices are used in order, 0, 1, 2 and so on, which leaves the
            // code below one case to handle.
            budget_.charge(vertexCount, sizeof(std::uint32_t), where + " indices");
            indices.resize(vertexCount);
            std::iota(indices.begin(), indices.end(), 0u);
        }
        // A strip or fan of n indices makes n - 2 triangles, so 5 indices become 3 triangles with
        // 9 indices. The size test also keeps n - 2 from wrapping around when n is 0 or 1.
        if (mode != GltfDocument::kTriangles && indices.size() > 2)
            budget_.charge(indices.size() - 2, 3 * sizeof(std::uint32_t), where + " triangles");
        out.indices = toTriangleList(mode, std::move(indices));
        // Only a plain list can end like this, as toTriangleList adds whole triangles for strips
        // and fans: 7 indices keep 6.
        if (out.indices.size() % 3 != 0) {
            warnings_.push_back(where + " has a partial last triangle, which is dropped");
            out.indices.resize(out.indices.size() - out.indices.size() % 3);
        }

        if (primitive.material >= 0 && !inRange(primitive.material, model_.materials.size())) {
            warnings_.push_back(where + " refers to a material that does not exist; the default is used");
        } else {
            // A negative index, meaning no material, is passed on as it is.
            out.material = primitive.material;
        }
        // Needs the finished triangle list, and must precede the bounds because flat normals
        // replace the positions. Vertices that no triangle uses then no longer count in the
        // bounds.
        if (out.normals.empty()) generateNormals(out, where);
        for (const glm::vec3& p : out.positions) out.bounds.encapsulate(p);
        return true;
    }

    // Moves positions and normals by the blend of their joints (JOINTS_0 with WEIGHTS_0).
    void pose(const GltfDocument::Primitive& primitive, const std::string& where, const std::vector<glm::mat4>& joints,
              PrimitiveData& out) const {
        const int jointsAttr = primitive.attribute("JOINTS_0");
        const int weightsAttr = primitive.attribute("WEIGHTS_0");
        // Without both attributes the vertices stay as the file stores them.
        if (jointsAttr < 0 || weightsAttr < 0) return;
        std::vector<float> jointIds;
        std::vector<float> weights;
        within(where, [&] {
            reader_.readFloats(jointsAttr, 4, jointIds);
            reader_.readFloats(weightsAttr, 4, weights);
        });
        if (jointIds.size() != out.positions.size() * 4 || weights.size() != jointIds.size()) {
            warnings_.push_back(where + " has joints or weights that do not match its vertices; it is drawn unposed");
            return;
        }
        for (std::size_t v = 0; v < out.positions.size(); ++v) {
            glm::mat4 m(0.0f);
            float total = 0.0f;
            for (std::size_t k = 0; k < 4; ++k) {
                const float w = weights[v * 4 + k];
                // The ids arrive as floats, which hold 16-bit joint numbers exactly.
                const auto j = static_cast<std::size_t>(jointIds[v * 4 + k]);
                // An entry without weight or with an unknown joint adds nothing, and its weight
                // stays out of total too.
                if (w <= 0.0f || j >= joints.size()) continue;
                m += joints[j] * w;
                total += w;
            }
            if (total <= 1e-6f) continue;  // no joint holds it: left where it is
            // Dividing by the weight actually used makes the shares add up to 1. If an entry of
            // 0.25 was skipped, the remaining 0.5 and 0.25 count as two thirds and one third.
            m /= total;
            out.positions[v] = glm::vec3(m * glm::vec4(out.positions[v], 1.0f));
            if (v < out.normals.size()) {
                // The inverse transpose keeps a normal at right angles to its surface under uneven
                // scale. The result has another length, so it is normalized below, and one too
                // short for that leaves the old normal in place.
                const glm::vec3 n = glm::transpose(glm::inverse(glm::mat3(m))) * out.normals[v];
                out.normals[v] = glm::length(n) > 1e-20f ? glm::normalize(n) : out.normals[v];
            }
        }
    }

    // Repeats indices, not vertices. Anything that is neither a list nor a fan is treated as a
    // strip, so the mode must have been checked by the caller.
    static std::vector<std::uint32_t> toTriangleList(int mode, std::vector<std::uint32_t> in) {
        if (mode == GltfDocument::kTriangles) return in;
        std::vector<std::uint32_t> out;
        if (in.size() < 3) return out;
        out.reserve((in.size() - 2) * 3);
        for (std::size_t i = 2; i < in.size(); ++i) {
            if (mode == GltfDocument::kTriangleFan) {
                // The first index is part of each fan triangle: 0 1 2 3 gives 0 1 2 and 0 2 3.
                out.insert(out.end(), {in[0], in[i - 1], in[i]});
            } else if (i % 2 == 0) {
                // The strip 0 1 2 3 4 gives 0 1 2, then 2 1 3 with its first two swapped, then 2 3
                // 4.
                out.insert(out.end(), {in[i - 2], in[i - 1], in[i]});
            } else {
                out.insert(out.end(), {in[i - 1], in[i - 2], in[i]});  // keep the winding of odd strip triangles
            }
        }
        return out;
    }

    // Expects whole triangles with valid indices. Smooth mode only adds a normal to the existing
    // vertices, while flat mode replaces the vertex arrays and the indices.
    void generateNormals(PrimitiveData& prim, const std::string& where) const {
        prim.normalsGenerated = true;
        const std::size_t triangles = prim.indices.size() / 3;
        if (options_.missingNormals == LoadOptions::MissingNormals::Smooth) {
            budget_.charge(prim.positions.size(), sizeof(glm::vec3), where + " normals");
        } else {
            // Every corner becomes a vertex of its own, with its normal and copies of the rest.
            const std::uint64_t perCorner = 2 * sizeof(glm::vec3) + (prim.uv0.empty() ? 0 : sizeof(glm::vec2)) +
                                            (prim.colors.empty() ? 0 : sizeof(glm::vec4));
            // With texture coordinates but no colours a corner takes 12 + 12 + 8 = 32 bytes, so
            // 100 triangles are charged as 300 items of 32.
            budget_.charge(std::uint64_t{triangles} * 3, perCorner, where + " flat normals");
        }
        // Reads prim's current positions and indices, so it must not be called once the flat path
        // has replaced them.
        auto faceNormal = [&](std::size_t t) {
            const glm::vec3& a = prim.positions[prim.indices[t * 3]];
            const glm::vec3& b = prim.positions[prim.indices[t * 3 + 1]];
            const glm::vec3& c = prim.positions[prim.indices[t * 3 + 2]];
            return glm::cross(b - a, c - a);  // length is twice the area: weights the smooth sum
        };
        auto safeNormalize = [](const glm::vec3& n) {
            const float len = glm::length(n);
            // A triangle without area, or a vertex no triangle uses, has no direction; pointing up
            // avoids a division by zero.
            return len > 1e-20f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
        };
        if (options_.missingNormals == LoadOptions::MissingNormals::Smooth) {
            prim.normals.assign(prim.positions.size(), glm::vec3(0.0f));
            for (std::size_t t = 0; t < triangles; ++t) {
                const glm::vec3 n = faceNormal(t);
                // Vertices are shared by index only. Two at the same place with different indices
                // keep separate sums, so a seam between them stays visible.
                for (int k = 0; k < 3; ++k) prim.normals[prim.indices[t * 3 + static_cast<std::size_t>(k)]] += n;
            }
            for (glm::vec3& n : prim.normals) n = safeNormalize(n);
            return;
        }
        // Flat: every corner gets its own vertex so each face can carry its own normal.
        std::vector<glm::vec3> positions(triangles * 3);
        std::vector<glm::vec3> normals(triangles * 3);
        // Stays empty when the primitive has no texture coordinates, which the loop uses as its
        // test; colours work the same way.
        std::vector<glm::vec2> uv(prim.uv0.empty() ? 0 : triangles * 3);
        std::vector<glm::vec4> colors(prim.colors.empty() ? 0 : triangles * 3);
        for (std::size_t t = 0; t < triangles; ++t) {
            const glm::vec3 n = safeNormalize(faceNormal(t));
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t src = prim.indices[t * 3 + k];
                positions[t * 3 + k] = prim.positions[src];
                normals[t * 3 + k] = n;
                if (!uv.empty()) uv[t * 3 + k] = prim.uv0[src];
                if (!colors.empty()) colors[t * 3 + k] = prim.colors[src];
            }
        }
        prim.positions = std::move(positions);
        prim.normals = std::move(normals);
        prim.uv0 = std::move(uv);
        prim.colors = std::move(colors);
        // Vertex i is now corner i, so the indices simply count up. Their number is already three
        // per triangle.
        std::iota(prim.indices.begin(), prim.indices.end(), 0u);
    }

    const GltfDocument& gltf_;
    const LoadOptions& options_;
    LoadBudget& budget_;
    std::vector<std::string>& warnings_;
    AccessorReader reader_;
    ModelData model_;
    std::vector<bool> meshBelow_;
    std::vector<bool> derived_;  // per ModelData node: its name did not come from the file
    // Maps a glTF mesh to its index in model_.meshes, for meshes converted without a skin.
    std::map<int, int> meshMap_;
    std::map<std::pair<int, int>, int> skinnedMeshes_;  // (glTF mesh, skin) -> posed mesh
    // Indexed by glTF node, not by ModelData node.
    std::vector<glm::mat4> gltfWorld_;
};

}  // namespace

// A fresh ConverterImpl for each call means nothing carries over between models. If the conversion
// throws, warnings gathered up to then remain in the caller's list.
ModelData ModelConverter::convert(const GltfDocument& gltf, std::vector<std::shared_ptr<ImageData>> images, const LoadOptions& options,
                                  LoadBudget& budget, std::vector<std::string>& warnings) {
    return ConverterImpl(gltf, std::move(images), options, budget, warnings).run();
}

}  // namespace engine::assets

/*
 * Models a roller conveyor line with lifter, gripper, cabinet and crate out of boxes and cylinders
 * and returns it as the bytes of a .glb. The build registers the materials first, then adds groups
 * and parts from the top down through a small wrapper around GlbBuilder, so a parent's index
 * exists before its children ask for it. Materials, meshes and nodes are plain int indices into
 * separate lists, which the compiler cannot tell apart. Positions are relative to the parent
 * group, and as no node gets a rotation or scale, they simply add up.
 */
#include "tools/cratewise/CratewiseModel.h"

#include <cstdio>
#include <string>

#include "tools/modelgen/GlbBuilder.h"

namespace tools {

namespace {

using Axis = MeshGeometry::Axis;

// Material indices from GlbBuilder::addMaterial, filled by position in build(). A field added here
// needs its addMaterial call at the same place in that list, or later parts take the wrong colour.
struct Palette {
    int frameBlue;
    int steel;
    int rubber;
    int safetyYellow;
    int cabinetGrey;
    int signalRed;
    int signalAmber;
    int signalGreen;
    int crateWood;
};

// Shortens the calls to GlbBuilder and returns its indices unchanged. It holds the builder by
// reference, so the builder has to outlive it.
class Assembler {
public:
    explicit Assembler(GlbBuilder& b) : b_(b) {}

    int group(const std::string& name, int parent, const glm::vec3& at = glm::vec3(0.0f)) { return b_.addNode(name, parent, at); }

    // A part with its own mesh, named after the part.
    int part(const std::string& name, int parent, const MeshGeometry& g, int material, const glm::vec3& at) {
        // The mesh is stored first because the node needs its index.
        return b_.addNode(name, parent, at, b_.addMesh(name, g, material));
    }
    // A part that reuses a mesh made once (rollers, legs, feet: one geometry, many places).
    int placed(const std::string& name, int parent, int mesh, const glm::vec3& at) { return b_.addNode(name, parent, at, mesh); }
    int mesh(const std::string& name, const MeshGeometry& g, int material) { return b_.addMesh(name, g, material); }

private:
    GlbBuilder& b_;
};

std::string number(const char* prefix, int n, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%d%s", prefix, n, suffix);
    return text;
}

}  // namespace

std::vector<std::uint8_t> CratewiseModel::build() {
    GlbBuilder b;
    const Palette c{
        b.addMaterial("Frame Blue RAL 5010", {0.08f, 0.24f, 0.52f, 1.0f}, 0.2f, 0.5f),
        b.addMaterial("Brushed Steel", {0.62f, 0.64f, 0.66f, 1.0f}, 0.9f, 0.35f),
        b.addMaterial("Black Rubber", {0.06f, 0.06f, 0.07f, 1.0f}, 0.0f, 0.9f),
        b.addMaterial("Safety Yellow RAL 1003", {0.96f, 0.72f, 0.05f, 1.0f}, 0.1f, 0.5f),
        b.addMaterial("Cabinet Grey RAL 7035", {0.80f, 0.82f, 0.82f, 1.0f}, 0.1f, 0.6f),
        b.addMaterial("Signal Red", {0.85f, 0.08f, 0.06f, 1.0f}, 0.0f, 0.4f),
        b.addMaterial("Signal Amber", {0.98f, 0.55f, 0.02f, 1.0f}, 0.0f, 0.4f),
        b.addMaterial("Signal Green", {0.10f, 0.65f, 0.20f, 1.0f}, 0.0f, 0.4f),
        b.addMaterial("Crate Wood", {0.62f, 0.44f, 0.24f, 1.0f}, 0.0f, 0.8f),
    };
    Assembler a(b);
    const int root = a.group("Cratewise", -1);
    const float beamY = 0.75f;   // top of the frame
    const float rollerY = 0.86f; // roller axis height

    // Frame: base frame (single meshes only) and leveling feet.
    const int frame = a.group("CW-1000 Frame", root);
    const int base = a.group("CW-1100 Base Frame", frame);
    const int longBeam = a.mesh("CW-1101 Long Beam", MeshGeometry::box({3.0f, 0.10f, 0.08f}), c.frameBlue);
    a.placed("CW-1101 Long Beam Left", base, longBeam, {0.0f, beamY - 0.05f, -0.35f});
    a.placed("CW-1102 Long Beam Right", base, longBeam, {0.0f, beamY - 0.05f, 0.35f});
    const int crossBeam = a.mesh("CW-1103 Cross Beam", MeshGeometry::box({0.08f, 0.10f, 0.78f}), c.frameBlue);
    a.placed("CW-1103 Cross Beam Front", base, crossBeam, {-1.46f, beamY - 0.05f, 0.0f});
    a.placed("CW-1104 Cross Beam Rear", base, crossBeam, {1.46f, beamY - 0.05f, 0.0f});
    // What is left once the beam height and the foot are taken off: 0.75 - 0.10 - 0.03 = 0.62.
    // Centred at 0.03 + 0.31 = 0.34, a leg runs from 0.03 to 0.65 and so meets both foot and beam.
    const float legHeight = beamY - 0.10f - 0.03f;
    const int leg = a.mesh("CW-1105 Leg", MeshGeometry::box({0.08f, legHeight, 0.08f}), c.frameBlue);
    const char* legNames[] = {"CW-1105 Leg Front Left", "CW-1106 Leg Front Right", "CW-1107 Leg Rear Left", "CW-1108 Leg Rear Right"};
    // Pairs of x and z (the vec2's y is world z), in the same order as legNames. The loop for the
    // feet uses them too, which keeps each foot under its leg.
    const glm::vec2 corners[] = {{-1.46f, -0.35f}, {-1.46f, 0.35f}, {1.46f, -0.35f}, {1.46f, 0.35f}};
    for (int i = 0; i < 4; ++i) a.placed(legNames[i], base, leg, {corners[i].x, 0.03f + legHeight * 0.5f, corners[i].y});
    const int feet = a.group("CW-1200 Leveling Feet", frame);
    const int foot = a.mesh("CW-1201 Leveling Foot", MeshGeometry::cylinder(0.05f, 0.03f, 20, Axis::Y), c.rubber);
    for (int i = 0; i < 4; ++i) a.placed(number("CW-120", i + 1, " Leveling Foot"), feet, foot, {corners[i].x, 0.015f, corners[i].y});

    // Conveyor: roller bed, side rails, drive unit (with its motor as a group of its own).
    const int conveyor = a.group("CW-2000 Conveyor", root);
    const int bed = a.group("CW-2100 Roller Bed", conveyor);
    // Body and thin shaft merge into one mesh, so a roller is a single node. The shaft is 0.80
    // long against 0.70, so it sticks out 0.05 at either end and reaches the side rails at z =
    // -0.40 and 0.40.
    MeshGeometry roller = MeshGeometry::cylinder(0.045f, 0.70f, 24, Axis::Z);
    roller.append(MeshGeometry::cylinder(0.012f, 0.80f, 12, Axis::Z));
    const int rollerMesh = a.mesh("CW-2111 Roller", roller, c.steel);
    for (int i = 0; i < 12; ++i) {
        // Twelve rollers have eleven gaps, hence the division by 11: x runs from -1.35 to 1.35 in
        // steps of about 0.245. Changing the count means changing the divisor as well.
        const float x = -1.35f + 2.70f * static_cast<float>(i) / 11.0f;
        a.placed(number("CW-21", 11 + i, " Roller"), bed, rollerMesh, {x, rollerY, 0.0f});
    }
    const int rails = a.group("CW-2200 Side Rails", conveyor);
    const int rail = a.mesh("CW-2201 Side Rail", MeshGeometry::box({3.0f, 0.14f, 0.03f}), c.safetyYellow);
    a.placed("CW-2201 Side Rail Left", rails, rail, {0.0f, rollerY + 0.02f, -0.40f});
    a.placed("CW-2202 Side Rail Right", rails, rail, {0.0f, rollerY + 0.02f, 0.40f});
    // The children are placed relative to this point, so this one offset moves the whole drive.
    // The motor group adds no offset of its own.
    const int drive = a.group("CW-2300 Drive Unit", conveyor, {1.25f, 0.52f, 0.52f});
    const int motor = a.group("CW-2310 Drive Motor", drive);
    a.part("CW-2311 Motor Housing", motor, MeshGeometry::cylinder(0.09f, 0.26f, 28, Axis::Z), c.frameBlue, {0.0f, 0.0f, 0.10f});
    a.part("CW-2312 Fan Cover", motor, MeshGeometry::cylinder(0.085f, 0.05f, 28, Axis::Z), c.steel, {0.0f, 0.0f, 0.255f});
    a.part("CW-2313 Terminal Box", motor, MeshGeometry::box({0.10f, 0.06f, 0.10f}), c.frameBlue, {0.0f, 0.12f, 0.10f});
    a.part("CW-2320 Gearbox", drive, MeshGeometry::box({0.16f, 0.18f, 0.12f}), c.steel, {0.0f, 0.0f, -0.05f});
    a.part("CW-2330 Chain Guard", drive, MeshGeometry::box({0.14f, 0.40f, 0.02f}), c.safetyYellow, {0.0f, 0.18f, -0.11f});
    // Six segments make the cylinder a hexagonal prism. The index is kept for a second use in the
    // lifter, under the same node name.
    const int bolt = a.mesh("CW-9001 Hex Bolt M8", MeshGeometry::cylinder(0.008f, 0.05f, 6, Axis::Z), c.steel);
    a.placed("CW-9001 Hex Bolt M8", drive, bolt, {0.06f, -0.07f, -0.12f});

    // Lifter: a mast over the conveyor, a carriage running on it and the lift cylinder.
    const float lifterX = -0.30f;
    const int lifter = a.group("CW-3000 Lifter", root);
    const int mast = a.group("CW-3100 Lift Mast", lifter);
    // The columns stand on the floor beside the frame and carry the top beam.
    const float columnHeight = beamY + 1.40f;
    const int column = a.mesh("CW-3101 Mast Column", MeshGeometry::box({0.10f, columnHeight, 0.10f}), c.frameBlue);
    a.placed("CW-3101 Mast Column Left", mast, column, {lifterX, columnHeight * 0.5f, -0.50f});
    a.placed("CW-3102 Mast Column Right", mast, column, {lifterX, columnHeight * 0.5f, 0.50f});
    a.part("CW-3103 Mast Top Beam", mast, MeshGeometry::box({0.12f, 0.12f, 1.10f}), c.frameBlue, {lifterX, beamY + 1.46f, 0.0f});
    const int carriage = a.group("CW-3200 Lift Carriage", lifter, {lifterX, 1.72f, 0.0f});
    a.part("CW-3201 Carriage Plate", carriage, MeshGeometry::box({0.20f, 0.06f, 0.90f}), c.steel, {0.0f, 0.0f, 0.0f});
    MeshGeometry guides = MeshGeometry::cylinder(0.03f, 0.05f, 16, Axis::X, {0.0f, 0.0f, -0.44f});
    guides.append(MeshGeometry::cylinder(0.03f, 0.05f, 16, Axis::X, {0.0f, 0.0f, 0.44f}));
    a.part("CW-3202 Guide Rollers", carriage, guides, c.rubber, {0.0f, 0.06f, 0.0f});
    const int cylinder = a.group("CW-3300 Lift Cylinder", lifter, {lifterX, 2.06f, 0.0f});
    a.part("CW-3301 Cylinder Barrel", cylinder, MeshGeometry::cylinder(0.05f, 0.30f, 24, Axis::Y), c.steel, {0.0f, 0.0f, 0.0f});
    // Centred 0.30 below the barrel, and both are 0.30 long, so the rod begins where the barrel
    // ends.
    a.part("CW-3302 Piston Rod", cylinder, MeshGeometry::cylinder(0.018f, 0.30f, 16, Axis::Y), c.steel, {0.0f, -0.30f, 0.0f});
    a.placed("CW-9001 Hex Bolt M8", lifter, bolt, {lifterX, beamY + 1.46f, 0.56f});

    // Gripper: the mount holds exactly one child, the gripper head.
    const int gripper = a.group("CW-4000 Gripper", root);
    // This branch is not a child of the lift carriage: moving the carriage leaves the gripper
    // where it is, so the two heights have to be changed together.
    const int mount = a.group("CW-4100 Gripper Mount", gripper, {lifterX, 1.52f, 0.0f});
    const int head = a.group("CW-4110 Gripper Head", mount);
    a.part("CW-4111 Gripper Body", head, MeshGeometry::box({0.22f, 0.12f, 0.30f}), c.safetyYellow, {0.0f, 0.0f, 0.0f});
    const int jaw = a.mesh("CW-4112 Jaw", MeshGeometry::box({0.04f, 0.28f, 0.24f}), c.steel);
    a.placed("CW-4112 Jaw Left", head, jaw, {-0.16f, -0.18f, 0.0f});
    a.placed("CW-4113 Jaw Right", head, jaw, {0.16f, -0.18f, 0.0f});
    const int pad = a.mesh("CW-4114 Jaw Pad", MeshGeometry::box({0.015f, 0.10f, 0.20f}), c.rubber);
    a.placed("CW-4114 Jaw Pad Left", head, pad, {-0.13f, -0.26f, 0.0f});
    a.placed("CW-4115 Jaw Pad Right", head, pad, {0.13f, -0.26f, 0.0f});

    // Control cabinet at the outfeed end, with a signal tower on top.
    const int cabinet = a.group("CW-5000 Control Cabinet", root, {1.85f, 0.0f, 0.0f});
    a.part("CW-5001 Cabinet Housing", cabinet, MeshGeometry::box({0.40f, 1.60f, 0.60f}), c.cabinetGrey, {0.0f, 0.90f, 0.0f});
    a.part("CW-5002 Cabinet Plinth", cabinet, MeshGeometry::box({0.40f, 0.10f, 0.60f}), c.rubber, {0.0f, 0.05f, 0.0f});
    a.part("CW-5003 Cabinet Door", cabinet, MeshGeometry::box({0.02f, 1.50f, 0.56f}), c.cabinetGrey, {0.21f, 0.90f, 0.0f});
    a.part("CW-5004 Door Handle", cabinet, MeshGeometry::cylinder(0.012f, 0.16f, 12, Axis::Y), c.steel, {0.24f, 1.00f, 0.22f});
    a.part("CW-5005 Operator Panel", cabinet, MeshGeometry::box({0.03f, 0.22f, 0.30f}), c.rubber, {0.235f, 1.35f, -0.05f});
    a.part("CW-5006 Emergency Stop", cabinet, MeshGeometry::cylinder(0.03f, 0.04f, 20, Axis::X), c.signalRed, {0.27f, 1.35f, 0.18f});
    const int tower = a.group("CW-5100 Signal Tower", cabinet, {0.0f, 1.70f, 0.18f});
    a.part("CW-5101 Tower Base", tower, MeshGeometry::cylinder(0.035f, 0.06f, 20, Axis::Y), c.rubber, {0.0f, 0.03f, 0.0f});
    // The lights are 0.07 high and stack without gaps on the 0.06 high base: 0.06 to 0.13, 0.13 to
    // 0.20 and 0.20 to 0.27. Amber and red need meshes of their own because the material is fixed
    // per mesh, not per node.
    const int light = a.mesh("CW-5102 Signal Light", MeshGeometry::cylinder(0.035f, 0.07f, 20, Axis::Y), c.signalGreen);
    a.placed("CW-5102 Signal Light Green", tower, light, {0.0f, 0.095f, 0.0f});
    a.part("CW-5103 Signal Light Amber", tower, MeshGeometry::cylinder(0.035f, 0.07f, 20, Axis::Y), c.signalAmber, {0.0f, 0.165f, 0.0f});
    a.part("CW-5104 Signal Light Red", tower, MeshGeometry::cylinder(0.035f, 0.07f, 20, Axis::Y), c.signalRed, {0.0f, 0.235f, 0.0f});

    // A single mesh right under the root.
    a.part("CW-6001 Safety Mat", root, MeshGeometry::box({1.20f, 0.02f, 0.60f}), c.safetyYellow, {-0.30f, 0.01f, 0.95f});

    // A crate riding on the rollers.
    const float crateBottom = rollerY + 0.045f;
    const int crate = a.group("CW-7000 Crate", root, {-0.90f, crateBottom, 0.0f});
    a.part("CW-7001 Crate Bottom", crate, MeshGeometry::box({0.50f, 0.02f, 0.60f}), c.crateWood, {0.0f, 0.01f, 0.0f});
    const int side = a.mesh("CW-7002 Crate Side", MeshGeometry::box({0.50f, 0.30f, 0.02f}), c.crateWood);
    a.placed("CW-7002 Crate Side Left", crate, side, {0.0f, 0.17f, -0.29f});
    a.placed("CW-7003 Crate Side Right", crate, side, {0.0f, 0.17f, 0.29f});
    // 0.56 is the crate's width of 0.60 less two walls of 0.02, so the ends fit between the sides
    // without overlapping them.
    const int end = a.mesh("CW-7004 Crate End", MeshGeometry::box({0.02f, 0.30f, 0.56f}), c.crateWood);
    a.placed("CW-7004 Crate End Front", crate, end, {-0.24f, 0.17f, 0.0f});
    a.placed("CW-7005 Crate End Rear", crate, end, {0.24f, 0.17f, 0.0f});

    return b.build();
}

}  // namespace tools

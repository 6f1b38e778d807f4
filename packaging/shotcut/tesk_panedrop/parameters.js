.pragma library
// The filter's parameters in its order, each in the effect's own units: a range (min, max,
// default, decimals shown) or an option (labels, default index). The filter stores every
// one as a number 0..1 (see ui.qml).
var parameters = [
    {"name": "Mode", "labels": ["Falling Mirrors", "Shatter", "Slices H", "Slices V"], "default": 0},
    {"name": "Content", "labels": ["Whole Source", "Piece of Source"], "default": 0},
    {"name": "Count", "min": 4, "max": 40, "default": 20, "decimals": 0},
    {"name": "Size", "min": 0.05, "max": 0.6, "default": 0.22, "decimals": 2},
    {"name": "Rate", "min": 0.05, "max": 2, "default": 0.35, "decimals": 2},
    {"name": "Gravity", "min": 0, "max": 3, "default": 1, "decimals": 2},
    {"name": "Spin", "min": 0, "max": 3, "default": 1, "decimals": 2},
    {"name": "Tilt_3D", "min": 0, "max": 1, "default": 0.7, "decimals": 2},
    {"name": "Glass", "min": 0, "max": 1, "default": 0.7, "decimals": 2},
    {"name": "Tint", "min": 0, "max": 1, "default": 0.25, "decimals": 2},
    {"name": "Floor", "min": 0, "max": 1, "default": 1, "decimals": 2},
    {"name": "Shadow", "min": 0, "max": 1, "default": 0.6, "decimals": 2},
    {"name": "Frost", "min": 0, "max": 1, "default": 0.35, "decimals": 2},
    {"name": "Thickness", "min": 0, "max": 1, "default": 0.5, "decimals": 2},
    {"name": "Volume_3D", "min": 0, "max": 1, "default": 0, "decimals": 2},
    {"name": "Mix", "min": 0, "max": 1, "default": 1, "decimals": 2},
    {"name": "Motion_Mode", "labels": ["No Motion", "Motion"], "default": 0},
    {"name": "Motion", "min": 0, "max": 1, "default": 1, "decimals": 2},
    {"name": "Motion_Sens", "min": 0, "max": 1, "default": 0.6, "decimals": 2},
    {"name": "Motion_Decay", "min": 0, "max": 0.99, "default": 0.92, "decimals": 2},
    {"name": "Debris", "min": 0, "max": 1, "default": 0.35, "decimals": 2},
    {"name": "Collide", "min": 0, "max": 1, "default": 1, "decimals": 2},
    {"name": "Ground", "min": 0, "max": 1, "default": 1, "decimals": 2},
    {"name": "Material", "labels": ["None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"], "default": 0},
    {"name": "Edge_Smooth", "min": 0, "max": 1, "default": 0.8, "decimals": 2},
    {"name": "Inertia", "min": 0, "max": 2, "default": 1, "decimals": 2},
    {"name": "Scope", "labels": ["Full Frame", "Person"], "default": 0},
    {"name": "Mask_Source", "labels": ["Alpha (TeskAlpha)", "Luma Key"], "default": 0},
    {"name": "Luma_Key", "min": 0, "max": 1, "default": 0.12, "decimals": 2},
    {"name": "Render_Scale", "labels": ["Auto", "Full", "75%", "50%"], "default": 0}
];

// The 0..1 value the filter stores for `value` in the parameter's own units, and back.
function stored(parameter, value) {
    if (parameter.labels)
        return value / (parameter.labels.length - 1);
    return (value - parameter.min) / (parameter.max - parameter.min);
}

function shown(parameter, storedValue) {
    if (parameter.labels)
        return Math.round(storedValue * (parameter.labels.length - 1));
    return parameter.min + storedValue * (parameter.max - parameter.min);
}

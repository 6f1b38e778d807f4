import QtQuick 2.0
import org.shotcut.qml 1.0

// The frei0r filter tesk_panedrop in Shotcut's filter list. Every range parameter can be
// keyframed; the curves show the 0..1 value the filter stores (ui.qml shows the units).
Metadata {
    type: Metadata.Filter
    name: qsTr("Tesk PaneDrop")
    keywords: qsTr("glass panes falling mirrors shatter slices debris", "search keywords for the Tesk PaneDrop video filter") + " tesk panedrop"
    mlt_service: "frei0r.tesk_panedrop"
    qml: "ui.qml"

    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        simpleProperties: [
            "Count", "Size", "Rate", "Gravity", "Spin", "Tilt_3D", "Glass", "Tint", "Floor",
            "Shadow", "Frost", "Thickness", "Volume_3D", "Mix", "Motion", "Motion_Sens",
            "Motion_Decay", "Debris", "Collide", "Ground", "Edge_Smooth", "Inertia",
            "Luma_Key"
        ]
        parameters: [
            Parameter {
                name: qsTr("Count")
                property: "Count"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Size")
                property: "Size"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Rate")
                property: "Rate"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Gravity")
                property: "Gravity"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Spin")
                property: "Spin"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Tilt 3D")
                property: "Tilt_3D"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Glass")
                property: "Glass"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Tint")
                property: "Tint"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Floor")
                property: "Floor"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Shadow")
                property: "Shadow"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Frost")
                property: "Frost"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Thickness")
                property: "Thickness"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Volume 3D")
                property: "Volume_3D"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Mix")
                property: "Mix"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Motion")
                property: "Motion"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Motion Sens")
                property: "Motion_Sens"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Motion Decay")
                property: "Motion_Decay"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Debris")
                property: "Debris"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Collide")
                property: "Collide"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Ground")
                property: "Ground"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Edge Smooth")
                property: "Edge_Smooth"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Inertia")
                property: "Inertia"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Luma Key")
                property: "Luma_Key"
                isCurve: true
                minimum: 0
                maximum: 1
            }
        ]
    }
}

import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut
import "parameters.js" as PaneDrop

// The filter's panel: a row for each parameter in the effect's own units, a slider that can
// be keyframed for a range, a list for an option. The filter stores every value as 0..1.
Shotcut.KeyframableFilter {
    readonly property var ranges: PaneDrop.parameters.filter(p => !p.labels)
    readonly property var storedDefaults: ranges.map(p => PaneDrop.stored(p, p.default))

    function setControls() {
        blockUpdate = true;
        for (var i = 0; i < rows.count; ++i)
            rows.itemAt(i).load();
        blockUpdate = false;
    }

    function updateSimpleKeyframes() {
        setControls();
        for (var i = 0; i < rows.count; ++i)
            rows.itemAt(i).send(null);
    }

    keyframableParameters: ranges.map(p => p.name)
    startValues: storedDefaults.slice()
    middleValues: storedDefaults.slice()
    endValues: storedDefaults.slice()
    width: 420
    height: column.implicitHeight + 16
    Component.onCompleted: {
        if (filter.isNew) {
            PaneDrop.parameters.forEach(p => filter.set(p.name, PaneDrop.stored(p, p.default)));
            filter.savePreset(preset.parameters);
        }
        setControls();
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 8

        RowLayout {
            Label {
                text: qsTr("Preset")
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: 100
            }

            Shotcut.Preset {
                id: preset

                parameters: PaneDrop.parameters.map(p => p.name)
                Layout.fillWidth: true
                onBeforePresetLoaded: resetSimpleKeyframes()
                onPresetSelected: {
                    setControls();
                    initializeSimpleKeyframes();
                }
            }
        }

        Repeater {
            id: rows

            model: PaneDrop.parameters

            delegate: RowLayout {
                readonly property var parameter: modelData
                readonly property bool isOption: !!modelData.labels

                // Shows the stored value at the playhead.
                function load() {
                    if (isOption) {
                        combo.currentIndex = PaneDrop.shown(parameter, filter.getDouble(parameter.name));
                        return;
                    }
                    // Rounded to what the spinner shows, which would cut 0.2199999 to 0.21.
                    var value = PaneDrop.shown(parameter, filter.getDouble(parameter.name, getPosition()));
                    slider.value = Number(value.toFixed(parameter.decimals));
                    keyframesButton.checked = filter.animateIn <= 0 && filter.animateOut <= 0 && filter.keyframeCount(parameter.name) > 0;
                    slider.enabled = isSimpleKeyframesActive();
                }

                // Stores the slider's value (at the playhead, or as the plain value when
                // position is null).
                function send(position) {
                    if (!isOption)
                        updateFilter(parameter.name, PaneDrop.stored(parameter, slider.value), keyframesButton, position);
                }

                Label {
                    text: parameter.name.replace(/_/g, " ")
                    horizontalAlignment: Text.AlignRight
                    Layout.preferredWidth: 100
                }

                Shotcut.ComboBox {
                    id: combo

                    visible: isOption
                    model: isOption ? parameter.labels : []
                    Layout.fillWidth: true
                    onActivated: filter.set(parameter.name, PaneDrop.stored(parameter, currentIndex))
                }

                Shotcut.SliderSpinner {
                    id: slider

                    visible: !isOption
                    minimumValue: isOption ? 0 : parameter.min
                    maximumValue: isOption ? 1 : parameter.max
                    decimals: isOption ? 0 : parameter.decimals
                    stepSize: Math.pow(10, -decimals)
                    Layout.fillWidth: true
                    onValueChanged: send(getPosition())
                }

                Shotcut.UndoButton {
                    onClicked: {
                        if (isOption) {
                            combo.currentIndex = parameter.default;
                            filter.set(parameter.name, PaneDrop.stored(parameter, parameter.default));
                        } else {
                            slider.value = parameter.default;
                        }
                    }
                }

                Shotcut.KeyframesButton {
                    id: keyframesButton

                    visible: !isOption
                    onToggled: {
                        slider.enabled = true;
                        toggleKeyframes(checked, parameter.name, PaneDrop.stored(parameter, slider.value));
                    }
                }

                // Keeps an option's row as wide as a range's.
                Item {
                    visible: isOption
                    implicitWidth: keyframesButton.implicitWidth
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }

        function onInChanged() {
            updateSimpleKeyframes();
        }

        function onOutChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateInChanged() {
            updateSimpleKeyframes();
        }

        function onAnimateOutChanged() {
            updateSimpleKeyframes();
        }

        function onPropertyChanged(name) {
            setControls();
        }

        target: filter
    }

    Connections {
        function onPositionChanged() {
            setControls();
        }

        target: producer
    }
}

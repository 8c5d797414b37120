#!/usr/bin/env bash
# Makes the demo kept in examples/demo/: 60 chromatograms from the project's generator with a
# fixed seed, and one card of each of the five types that reads them.
#
#   scripts/make_demo.sh [BUILD_DIR]      (BUILD_DIR defaults to build; tools/gen_chroms is built there)
#
# The signals are short (2 channels of 2000 points instead of the usual 20 000-100 000), so that
# the folder stays small in the repository; the method, the results and the times of the runs are
# as realistic as the generator makes them. The cards name their folder relatively ("chroms"):
# a relative folder of a card file is taken beside the card file, so the demo works from any
# clone. The cards hold no values: their folder fills them (the program's automatic input when
# the card is opened, or `shewhart-cli fill`).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
DEMO=examples/demo
cmake --build "$BUILD_DIR" --target gen_chroms >/dev/null
rm -f "$DEMO"/chroms/*.chr
# A believable process with two things for the charts to show: analysis 30 is far too high (one
# point beyond the action limit) and from analysis 40 on the level is slightly raised (a run on one
# side of the centre line).
plant="30:1.3"
for k in $(seq 40 60); do plant="$plant,$k:1.02"; done
"$BUILD_DIR"/tools/gen_chroms "$DEMO/chroms" 60 2024 "Этанол" --points=2000-2000 --plant="$plant"

# card FILE TYPE MEASURES PARAMETER [EXTRA ELEMENTS]
card() {
    local file=$1 type=$2 measures=$3 parameter=$4 extra=${5:-}
    # Every card takes the analyses only: the calibration runs are not results of the process.
    local gas_type=1 range="<StandartWithDiapason>false</StandartWithDiapason><StartStandartDiapason>0</StartStandartDiapason><EndStandartDiapason>0</EndStandartDiapason>"
    if [ "$type" = 4 ]; then
        range="<StandartWithDiapason>true</StandartWithDiapason><StartStandartDiapason>1</StartStandartDiapason><EndStandartDiapason>20</EndStandartDiapason>"
    fi
    printf '%s' "<VANTELORSHUHARDCARD><HEADER><Version>1</Version><CardType>$type</CardType>\
<SubGroupCount>0</SubGroupCount><SubGroupCountReal>0</SubGroupCountReal><MeasureCount>$measures</MeasureCount>\
<StandartYes>false</StandartYes><Standart_X>0</Standart_X><Standart_R>0</Standart_R><Standart_S>0</Standart_S>\
<RInPercent>false</RInPercent><Result/><PaspOperator>Демонстрация</PaspOperator>\
<PaspLaboratory>Демонстрационная лаборатория</PaspLaboratory>\
<PaspMethod>Газовая хроматография (демонстрационные хроматограммы)</PaspMethod>\
<PaspParametr>$parameter</PaspParametr><PaspChangeFactors>Демонстрационные данные генератора</PaspChangeFactors>\
<PaspMetrika/><PaspPeriod>1 марта 2024 г.</PaspPeriod><CompName>Этанол</CompName><CompList>Этанол</CompList>\
<CompIndex>0</CompIndex><ConcIndex>0</ConcIndex><ConcList/><ChromDir>chroms</ChromDir>\
<DataInputType>1</DataInputType><SubGroupCountOnChroms>true</SubGroupCountOnChroms>\
<ChromFilterType>0</ChromFilterType><DateDiapStart>0</DateDiapStart><DateDiapEnd>0</DateDiapEnd>\
<XGasCardType>$gas_type</XGasCardType>$range$extra<AutoAddChroms>true</AutoAddChroms>\
<AutoDeleteChroms>false</AutoDeleteChroms><ChromTypeForAll>true</ChromTypeForAll></HEADER></VANTELORSHUHARDCARD>" >"$DEMO/$file"
}
card demo_x.crd2 0 5 "Этанол, мг/дм3: средние подгрупп по 5"
card demo_r.crd2 1 4 "Этанол, мг/дм3: размахи подгрупп по 4"
card demo_s.crd2 2 6 "Этанол, мг/дм3: стандартные отклонения подгрупп по 6"
card demo_spirit.crd2 3 2 "Этанол, мг/дм3: пары параллельных определений"
card demo_gas.crd2 4 1 "Этанол, мг/дм3: единичные значения"
du -sh "$DEMO"

import QtQuick
import QtTest
import Tavrin.Core

Item {
    width: 400
    height: 200

    Text { id: startLabel; text: Strings.language && Strings.t("start_order") }
    Text { id: countLabel; y: 40; text: Strings.language && Strings.fill("n_items", { n: 12 }) }

    TestCase {
        name: "Strings"

        function init() {
            failOnWarning(/.*/)
        }

        function cleanup() {
            Strings.language = "en"
        }

        function test_textsFollowTheLanguage() {
            compare(startLabel.text, "Start Order")
            compare(countLabel.text, "12 items")
            Strings.language = "de"
            compare(startLabel.text, "Bestellung starten")
            compare(countLabel.text, "12 Artikel")
            Strings.language = "ar"
            verify(Strings.isArabic)
            compare(countLabel.text, "١٢ عناصر")
        }

        function test_fillTakesValuesInOrder() {
            compare(Strings.fill("included_then_each", { n: 2, price: Strings.price("GBP", 0.5) }),
                    "2 included, then £0.50 each")
            compare(Strings.fill("{x}{y}", { x: "{y}", y: "Z" }), "ZZ")
            compare(Strings.fill("n_items", { n: null }), " items")
            compare(Strings.fill("n_items", { q: 1 }), "{n} items")
            compare(Strings.fill("n_items", undefined), "{n} items")
            Strings.language = "ar"
            compare(Strings.num(12.5), "١٢٫٥")
            compare(Strings.price("GBP", 4.5), "£٤٫٥٠")
        }

        function test_languageList() {
            compare(Strings.languages.length, 6)
            compare(Strings.languages[1].code, "ar")
            compare(Strings.languages[1].mark, "SA")
            compare(Strings.languageName("fr"), "Français")
            compare(Strings.languageMark("tr"), "TR")
            compare(Strings.languageFlag("it"), "")
            compare(Strings.t("no_such_key"), "no_such_key")
            verify(!Strings.isTranslated)
        }
    }
}

import QtQuick
Rectangle { objectName: "hubDayScreen"; property QtObject app: null; property QtObject tabState: null }

import QtQuick

// The dusk skyline drawn over the home screen's sky when the shop has no picture: buildings, a wheel, a tower with
// a lit window, a dome and a spire, all in one near-black, on a ground band across the bottom.
Canvas {
    id: canvas

    objectName: "skyline"
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const W = width, H = height
        ctx.reset()
        if (W <= 0 || H <= 0)
            return
        const ink = "#0A0F16"
        const y0 = 0.78 * H
        ctx.fillStyle = ink
        ctx.fillRect(0, y0, W, H - y0)
        function building(a, b, h, r) {
            ctx.fillStyle = ink
            ctx.fillRect(a * W, y0 - h * H, (b - a) * W, h * H)
            if (r > 0) {
                ctx.beginPath()
                ctx.moveTo(a * W, y0 - h * H)
                ctx.lineTo((a + b) / 2 * W, y0 - (h + r) * H)
                ctx.lineTo(b * W, y0 - h * H)
                ctx.closePath()
                ctx.fill()
            }
        }
        building(0, 0.07, 0.10, 0)
        building(0.07, 0.12, 0.15, 0)
        building(0.12, 0.17, 0.09, 0)
        // The wheel: its rim, twelve spokes and its post.
        const cx = 0.235 * W, cy = y0 - 0.2 * H, radius = 0.105 * H
        ctx.strokeStyle = ink
        ctx.lineWidth = 0.011 * H
        ctx.beginPath()
        ctx.arc(cx, cy, radius - ctx.lineWidth / 2, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.lineWidth = 0.003 * H
        for (let i = 0; i < 12; ++i) {
            const a = i * Math.PI / 6
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.lineTo(cx + radius * Math.cos(a), cy + radius * Math.sin(a))
            ctx.stroke()
        }
        ctx.fillRect(0.229 * W, cy, 0.012 * W, y0 - cy)
        building(0.30, 0.35, 0.12, 0)
        building(0.35, 0.40, 0.17, 0)
        building(0.455, 0.487, 0.30, 0.06)
        ctx.fillStyle = "#E8C27A"
        ctx.beginPath()
        ctx.arc(0.471 * W, y0 - 0.265 * H, 0.014 * H, 0, 2 * Math.PI)
        ctx.fill()
        building(0.50, 0.60, 0.14, 0)
        building(0.60, 0.64, 0.10, 0)
        ctx.fillStyle = ink
        ctx.beginPath()
        ctx.moveTo(0.665 * W, y0)
        ctx.quadraticCurveTo(0.66 * W, y0 - 0.19 * H, 0.69 * W, y0 - 0.245 * H)
        ctx.quadraticCurveTo(0.72 * W, y0 - 0.19 * H, 0.715 * W, y0)
        ctx.closePath()
        ctx.fill()
        ctx.beginPath()
        ctx.moveTo(0.76 * W, y0)
        ctx.lineTo(0.782 * W, y0 - 0.36 * H)
        ctx.lineTo(0.804 * W, y0)
        ctx.closePath()
        ctx.fill()
        building(0.83, 0.88, 0.13, 0)
        building(0.88, 0.94, 0.19, 0)
        building(0.94, 1.00, 0.11, 0)
    }
}

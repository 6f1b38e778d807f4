// What an effect's layer pass (its elements drawn as geometry, in two layers of the size
// of the frame being drawn) and the main pass that reads the layers share.
uniform float fxLayerMax;    // 0 while the colour layer is drawn, 1 for the maxima layer
uniform vec2 fxLayerOrigin;  // the frame's lower left corner in the main pass's framebuffer
uniform sampler2D layerTex;     // premultiplied colour, blended over in drawing order
uniform sampler2D layerMaxTex;  // r: the largest value drawn

#ifndef FX_VERTEX
// The pixel's corner in the framebuffer the main pass draws into, in either pass.
vec2 fxFragCoord()
{
#ifdef FX_LAYER
	return gl_FragCoord.xy + fxLayerOrigin;
#else
	return gl_FragCoord.xy;
#endif
}

// The layers at the main pass's pixel.
vec4 fxLayerColour() { return texelFetch( layerTex, ivec2( gl_FragCoord.xy - fxLayerOrigin ), 0 ); }
float fxLayerMaxValue() { return texelFetch( layerMaxTex, ivec2( gl_FragCoord.xy - fxLayerOrigin ), 0 ).r; }
#endif

// What an effect's layer pass (its elements drawn as geometry, in two layers of the size
// of the frame being drawn) and the main pass that reads the layers share.
uniform float fxLayerMax;    // 0 while the colour layer is drawn, 1 for the maxima layer
uniform vec2 fxLayerOrigin;  // the frame's lower left corner in the main pass's framebuffer
uniform sampler2D layerTex;     // premultiplied colour, blended over in drawing order
uniform sampler2D layerMaxTex;  // r: the largest value drawn, at half the size
uniform vec2 fxLayerSize;       // of the layer being drawn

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

// The pixel's place in the layer being drawn, 0..1.
vec2 fxLayerUV() { return gl_FragCoord.xy / fxLayerSize; }

// The layers at the main pass's pixel: the maxima layer filtered linearly from its half size.
vec4 fxLayerColour() { return texelFetch( layerTex, ivec2( gl_FragCoord.xy - fxLayerOrigin ), 0 ); }
float fxLayerMaxValue()
{
	return texture( layerMaxTex, ( gl_FragCoord.xy - fxLayerOrigin ) / vec2( textureSize( layerTex, 0 ) ) ).r;
}
#endif

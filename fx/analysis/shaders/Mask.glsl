// Subject coverage and premultiplied luma of the current input, 2 x 2 supersampled per
// field texel. maskMode 0: alpha; 1: luma key; 2: the whole frame.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

void main()
{
	vec2 o = fieldTexel * 0.25;
	int mode = int( maskMode + 0.5 );
	float m = 0.0;
	float l = 0.0;
	for( int k = 0; k < 4; k++ )
	{
		vec2 p = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
		vec4 t = fxInputAt( inputTexture, p, maxUV );
		vec3 s = t.a > 1e-4 ? t.rgb / t.a : vec3( 0.0 );
		float y = fxLuma( s );
		float mm = t.a;
		if( mode == 1 ) mm = t.a >= 1e-4 ? smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) : 0.0;
		else if( mode == 2 ) mm = 1.0;
		m += mm;
		l += y * t.a;
	}
	// The whole frame's blurs of its mask, 1 everywhere, need no blur draws.
	float blurs = mode == 2 ? 1.0 : 0.0;
	fragColor = vec4( m / 4.0, blurs, blurs, l / 4.0 );
}
